#include "attention_inputs.hpp"

#include <cmath>

#include "ipu_random/scenario_generator.hpp"

namespace ipu_attention {
namespace {

// Seed of the first encoder shape's inputs; each further shape takes the next one.
constexpr std::uint64_t encoder_seed = 0x6174746e;  // "attn"

// The values of a feature are scaled by one of this many powers of two, centred on 1.
constexpr int value_binades = 13;

float value_scale(std::size_t feature) {
    const float magnitude =
        std::ldexp(1.0f, static_cast<int>(feature % value_binades) - value_binades / 2);
    return feature % 2 == 0 ? magnitude : -magnitude;
}

// `count` values uniform in [low, high], the i-th times scale(i), each rounded to
// FP16 once (the scales are powers of two, so scaling rounds nothing).
std::vector<_Float16> uniform_tensor(ipu_random::ScenarioGenerator& generator, std::size_t count,
                                     float low, float high, auto scale) {
    std::vector<_Float16> tensor(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float unit = static_cast<float>(generator.next_u32() >> 8) * 0x1p-24f;
        tensor[i] = static_cast<_Float16>((low + (high - low) * unit) * scale(i));
    }
    return tensor;
}

}  // namespace

std::span<const std::uint8_t> bytes_of(std::span<const _Float16> values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

std::span<const _Float16> AttentionInputs::head_slice(const std::vector<_Float16>& tensor,
                                                      std::size_t head) const {
    return std::span(tensor).subspan(head * shape.head_elements(), shape.head_elements());
}

AttentionInputs make_attention_inputs(const AttentionShape& shape, std::uint64_t seed) {
    auto generator = ipu_random::ScenarioGenerator::from_seed(seed);
    const std::size_t count = shape.tensor_elements();
    const auto unscaled = [](std::size_t) { return 1.0f; };
    auto query = uniform_tensor(generator, count, -1.5f, 1.5f, unscaled);
    auto key = uniform_tensor(generator, count, -1.5f, 1.5f, unscaled);
    auto value = uniform_tensor(generator, count, 0.25f, 1.75f,
                                [&](std::size_t i) { return value_scale(i % shape.head_dim); });
    return AttentionInputs{shape, std::move(query), std::move(key), std::move(value)};
}

AttentionInputs encoder_inputs(std::size_t index) {
    return make_attention_inputs(encoder_shapes()[index], encoder_seed + index);
}

}  // namespace ipu_attention
