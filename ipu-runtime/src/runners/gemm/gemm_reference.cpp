#include "gemm_reference.hpp"

#include <algorithm>
#include <cmath>

namespace ipu_gemm {
namespace {

// One IEEE 754 binary32 operation, done in binary64 and rounded once to binary32.
// A product of two binary32 values is exact in binary64, so it is rounded only
// when it is narrowed. For a sum, binary64 carries more than twice the binary32
// precision plus two bits (53 >= 2 * 24 + 2), and rounding first to binary64 and
// then to binary32 is known to give the same result as rounding once. The
// intermediate narrowing also keeps a compiler from fusing the multiply and the
// add into one rounding.
float fp32_product(float x, float y) {
    return static_cast<float>(static_cast<double>(x) * static_cast<double>(y));
}

float fp32_sum(float x, float y) {
    return static_cast<float>(static_cast<double>(x) + static_cast<double>(y));
}

// gamma(n) = n u / (1 - n u) for the unit roundoff u of a format.
double gamma(double roundings, double unit_roundoff) {
    return roundings * unit_roundoff / (1.0 - roundings * unit_roundoff);
}

}  // namespace

Matrix emulated_partial(const GemmPlan& plan, const Matrix& a, const Matrix& b, std::uint32_t k) {
    const std::size_t n = a.dimension;
    Matrix partial{a.dimension, std::vector<float>(n * n, 0.0f)};
    const std::size_t first = std::size_t{k} * plan.block;
    const std::size_t end = std::min<std::size_t>(n, first + plan.block);
    for (std::size_t r = 0; r < n; ++r) {
        float* sum = partial.elements.data() + r * n;
        for (std::size_t t = first; t < end; ++t) {
            const float left = a.elements[r * n + t];
            const float* right = b.elements.data() + t * n;
            for (std::size_t c = 0; c < n; ++c) {
                sum[c] = fp32_sum(sum[c], fp32_product(left, right[c]));
            }
        }
    }
    return partial;
}

Matrix emulated_product(const GemmPlan& plan, const Matrix& a, const Matrix& b) {
    Matrix product{a.dimension, std::vector<float>(a.elements.size(), 0.0f)};
    for (std::uint32_t k = 0; k < plan.grid; ++k) {
        const Matrix partial = emulated_partial(plan, a, b, k);
        for (std::size_t e = 0; e < product.elements.size(); ++e) {
            product.elements[e] = fp32_sum(product.elements[e], partial.elements[e]);
        }
    }
    return product;
}

// The error bound. With u = 2^-24 and gamma(h) = h u / (1 - h u), the standard
// model fl(x op y) = (x op y)(1 + d), |d| <= u, gives for any sum whose terms
// each pass through at most h roundings (Higham, Accuracy and Stability of
// Numerical Algorithms, 2nd ed., eq. 3.4 and lemma 3.1):
//
//     |fl(sum_t a_t b_t) - sum_t a_t b_t| <= gamma(h) * sum_t |a_t| |b_t|.
//
// Under the plan, each product a[r][t] * b[t][c] is rounded once, then passes
// through at most block - 1 additions within its partial product (the first
// addition, to +0, is exact) and grid - 1 additions of partials, so
// h = block + grid - 1 whichever order is used within that tree; added zeros of
// the padding round nothing. The bound holds for any correct FP32 result of the
// plan, so an element outside it is wrong, not unlucky.
//
// The reference itself is a binary64 sum of the same exact products, within
// gamma'(n) * S of the exact value (u' = 2^-53), and its S = sum |a| |b| is
// within the same relative distance of the exact one. So an element of a
// correct result lies within (gamma(h) + gamma'(n + 2)) * S / (1 - gamma'(n + 2))
// of the reference, the two extra roundings covering the comparison itself.
BoundedProduct bounded_product(const GemmPlan& plan, const Matrix& a, const Matrix& b) {
    const std::size_t n = a.dimension;
    const double fp32_gamma = gamma(plan.block + plan.grid - 1, 0x1p-24);
    const double reference_gamma = gamma(static_cast<double>(n + 2), 0x1p-53);
    const double scale = (fp32_gamma + reference_gamma) / (1.0 - reference_gamma);
    BoundedProduct result{std::vector<double>(n * n, 0.0), std::vector<double>(n * n, 0.0)};
    for (std::size_t r = 0; r < n; ++r) {
        double* product = result.product.data() + r * n;
        double* magnitude = result.bound.data() + r * n;
        for (std::size_t t = 0; t < n; ++t) {
            const double left = a.elements[r * n + t];
            const float* right = b.elements.data() + t * n;
            for (std::size_t c = 0; c < n; ++c) {
                const double term = left * static_cast<double>(right[c]);
                product[c] += term;
                magnitude[c] += std::fabs(term);
            }
        }
        for (std::size_t c = 0; c < n; ++c) {
            magnitude[c] *= scale;
        }
    }
    return result;
}

}  // namespace ipu_gemm
