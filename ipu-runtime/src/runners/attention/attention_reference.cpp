#include "attention_reference.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

namespace ipu_attention {
namespace {

// The unit roundoff of FP32 and gamma(n) = n u / (1 - n u).
constexpr double u = 0x1p-24;

double gamma(double roundings) {
    return roundings * u / (1.0 - roundings * u);
}

// What every row shares: the keys and values widened, and the error factors of
// steps 1 and 4 below.
struct Shared {
    std::size_t d;
    std::size_t key_count;
    double blocks;
    double root;
    double dot_gamma;
    double quotient_gamma;
    std::vector<double> key;
    std::vector<double> value;
};

// One row's scores, the sizes of their dot products' terms, its weights before
// normalising (then, in the bound, its perturbations) and the mean size of the
// values under its weights.
struct RowWork {
    std::vector<double> scores;
    std::vector<double> magnitudes;
    std::vector<double> weights;
    std::vector<double> mean_size;
    double max_score = 0.0;
    double total = 0.0;
};

// The exact output `out` of the row whose query is `q`.
void exact_row(const Shared& shared, const double* q, double* out, RowWork& work) {
    const std::size_t d = shared.d;
    work.max_score = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < shared.key_count; ++j) {
        const double* k = shared.key.data() + j * d;
        double dot = 0.0;
        double magnitude = 0.0;
        for (std::size_t f = 0; f < d; ++f) {
            dot += q[f] * k[f];
            magnitude += std::fabs(q[f] * k[f]);
        }
        work.scores[j] = dot / shared.root;
        work.magnitudes[j] = magnitude / shared.root;
        work.max_score = std::max(work.max_score, work.scores[j]);
    }
    work.total = 0.0;
    for (std::size_t j = 0; j < shared.key_count; ++j) {
        work.weights[j] = std::exp(work.scores[j] - work.max_score);
        work.total += work.weights[j];
    }
    std::fill(work.mean_size.begin(), work.mean_size.end(), 0.0);
    for (std::size_t j = 0; j < shared.key_count; ++j) {
        const double* v = shared.value.data() + j * d;
        for (std::size_t f = 0; f < d; ++f) {
            out[f] += work.weights[j] * v[f];
            work.mean_size[f] += work.weights[j] * std::fabs(v[f]);
        }
    }
    for (std::size_t f = 0; f < d; ++f) {
        out[f] /= work.total;
        work.mean_size[f] /= work.total;
    }
}

// The bound on the kernel's error in each feature of the row with exact output
// `out`, from the work of exact_row.
void row_bound(const Shared& shared, const double* out, double* bound, RowWork& work) {
    const std::size_t d = shared.d;
    // Steps 1 and 2: e^eps_j - 1 per key, folded into its probability.
    double largest_eps = 0.0;
    for (std::size_t j = 0; j < shared.key_count; ++j) {
        const double eps = shared.dot_gamma * work.magnitudes[j] +
                           gamma(3) * std::fabs(work.scores[j]) +
                           u * (work.max_score - work.scores[j] + 1.0) + 4.0 * u * shared.blocks;
        largest_eps = std::max(largest_eps, eps);
        work.weights[j] = work.weights[j] / work.total * std::expm1(eps);
    }
    // Steps 3 and 4.
    for (std::size_t j = 0; j < shared.key_count; ++j) {
        const double* v = shared.value.data() + j * d;
        for (std::size_t f = 0; f < d; ++f) {
            bound[f] += work.weights[j] * std::fabs(v[f] - out[f]);
        }
    }
    // The largest factor by which step 2 can raise a probability.
    const double weight_growth = std::exp(2.0 * largest_eps);
    for (std::size_t f = 0; f < d; ++f) {
        const double mean_error = std::exp(largest_eps) * bound[f];
        bound[f] = 1.01 * (mean_error + shared.quotient_gamma * weight_growth * work.mean_size[f]);
    }
}

}  // namespace

// The kernel's error, in the standard model fl(x op y) = (x op y)(1 + d), |d| <= u
// (Higham, Accuracy and Stability of Numerical Algorithms, ch. 2-3). For one
// query row, with n keys visited in b = ceil(n / key_block) blocks, d features,
// exact scores s_j = q . k_j / sqrt(d), weights w_j = exp(s_j - m) for any shift m,
// p_j = w_j / sum w and the exact output o = sum_j p_j v_j per feature:
//
// 1. Scores. FP16 inputs widen exactly, and q_f k_f (11-bit significands) is
//    exact in FP32, fused or not; the dot product of d terms is within
//    gamma(d-1) A_j of q . k_j, A_j = sum_f |q_f k_jf|. The scale
//    fl(1 / fl(sqrt d)) and the product with it add at most gamma(3) relative, so
//    |^s_j - s_j| <= (1 + gamma(3)) gamma(d-1) A_j / sqrt d + gamma(3) |s_j|.
// 2. Weights. Key j's weight is exp(fl(^s_j - m_1)) for the running maximum m_1
//    of its block, times one factor exp(fl(m_i - m_i+1)) per later block that
//    raised the maximum; the maxima only grow, so these exponents add up to
//    ^s_j - m with m the final maximum, and each exponent's rounding perturbs
//    the weight's logarithm by at most u times its size: u (s_max - s_j + 1) in
//    all (the 1 covers the scores' own errors, below 1e-3 here). Each of the at
//    most b exponentials is allowed 2 ulps (4u; glibc's expf is within 1). So
//    the computed weight is w_j e^eta_j, |eta_j| <= eps_j, the sum of these terms.
// 3. Weighted mean. As sum_j p_j (v_j - o) = 0, the mean with perturbed weights
//    differs from o by (1 / Z) sum_j p_j (e^eta_j - 1)(v_j - o) with
//    Z = sum_j p_j e^eta_j >= e^-eps_max, hence by at most
//    T = e^eps_max sum_j p_j (e^eps_j - 1) |v_j - o|.
// 4. Sums and quotient. A term w_j v_j of a weighted sum of values is rounded
//    at most n + b - 1 times (its product, the additions after it, the
//    rescales), a term of the running sum n + b - 2 times. Values may have
//    either sign, so the weighted sum's error is bounded by gamma(n + b - 1)
//    times the sum of its terms' sizes, sum_j w_j |v_j|, not by a multiple of
//    the sum itself: where values cancel, the sum is far smaller than its
//    terms. The running sum's terms are all positive: it is within
//    gamma(n + b - 2) relative. With the final division, and as the size of a
//    weighted mean is at most the mean of the sizes, the quotient is within
//    gamma(2(n + b) - 2) M of the mean of step 3, M = sum_j p'_j |v_j| the mean
//    size of the values under the perturbed weights p'_j = p_j e^eta_j / Z. These
//    are at most p_j e^(2 eps_max), so M <= e^(2 eps_max) sum_j p_j |v_j|.
//
// So |^o - o| <= T + gamma(2(n + b) - 2) e^(2 eps_max) sum_j p_j |v_j|, as long
// as nothing underflows; for the encoder inputs scores lie within 2.25 sqrt(d)
// of 0, so weights are at least e^-51, and values are at least 2^-8 in size. The
// bound is raised by 1% to cover the double-precision evaluation of o and of the
// bound itself (errors near 1e-13 of sum_j p_j |v_j|). For the encoder shapes it
// comes to at most 0.082 FP16 ulp of the exact output, while the kernel's actual
// error before the final rounding, measured against this reference, is at most
// 0.003 ulp and nowhere above 6% of its bound.
ReferenceAttention reference_attention(std::span<const _Float16> query_rows,
                                       std::span<const _Float16> keys,
                                       std::span<const _Float16> values, std::uint32_t head_dim,
                                       std::uint32_t key_block) {
    assert(head_dim >= 1 && key_block >= 1 && !keys.empty() && keys.size() == values.size());
    const std::size_t d = head_dim;
    const std::size_t key_count = keys.size() / d;
    const double blocks = static_cast<double>((key_count + key_block - 1) / key_block);
    const Shared shared{
        .d = d,
        .key_count = key_count,
        .blocks = blocks,
        .root = std::sqrt(static_cast<double>(d)),
        .dot_gamma = (1.0 + gamma(3)) * gamma(static_cast<double>(d - 1)),
        .quotient_gamma = gamma(2.0 * (static_cast<double>(key_count) + blocks) - 2.0),
        .key = std::vector<double>(keys.begin(), keys.end()),
        .value = std::vector<double>(values.begin(), values.end()),
    };
    const std::vector<double> query(query_rows.begin(), query_rows.end());
    ReferenceAttention result{std::vector<double>(query_rows.size()),
                              std::vector<double>(query_rows.size())};
    RowWork work{std::vector<double>(key_count), std::vector<double>(key_count),
                 std::vector<double>(key_count), std::vector<double>(d)};
    for (std::size_t row = 0; row < query_rows.size() / d; ++row) {
        double* out = result.exact.data() + row * d;
        exact_row(shared, query.data() + row * d, out, work);
        row_bound(shared, out, result.bound.data() + row * d, work);
    }
    return result;
}

}  // namespace ipu_attention
