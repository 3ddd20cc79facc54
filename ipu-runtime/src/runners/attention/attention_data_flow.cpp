/*
 * Builds, for one query block of one head, the tree of copies the attention program leaves on
 * tiles, so a wrong output can be traced back to where its inputs went wrong. query_block_flow
 * makes the root, the computed outputs, with three sources: the block's queries written by the
 * host, and the head's keys and values built by head_data.
 */
#include "attention_data_flow.hpp"

#include <string>
#include <vector>

namespace ipu_attention {
namespace {

using ipu_runner::Arrival;
using ipu_runner::DataCopy;

std::vector<std::uint8_t> copy_of(std::span<const _Float16> values) {
    const auto bytes = bytes_of(values);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The head's keys or values at `address` on the tile of `block`, which is the
// head's home or received them from there.
DataCopy head_data(const AttentionPlan& plan, std::string name, std::span<const _Float16> data,
                   std::uint32_t head, std::uint32_t block, std::uint32_t address) {
    // The host writes keys and values only to the head's tile for block 0, so block 0 uses that
    // copy as it is.
    DataCopy written{std::move(name), plan.tile(head, 0),  address,
                     copy_of(data),   Arrival::host_write, {}};
    if (block == 0) {
        return written;
    }
    // Any other block received the same bytes at the same address by exchange; name and expected
    // bytes are copied from written before written is moved in as the only source.
    DataCopy received{written.name,     plan.tile(head, block), address,
                      written.expected, Arrival::exchange,      {}};
    received.sources.push_back(std::move(written));
    return received;
}

}  // namespace

DataCopy query_block_flow(const AttentionPlan& plan, const AttentionInputs& inputs,
                          std::uint32_t head, std::uint32_t block) {
    const AttentionShape& shape = plan.shape;
    const std::string of_head = " of " + describe_head(shape, head);
    const std::uint32_t first_token = block * plan.query_block;
    // The token range is inclusive: with query_block 32 and 32 rows in block 2, the name reads
    // tokens 64 to 95.
    const std::string of_rows = of_head + ", tokens " + std::to_string(first_token) + " to " +
                                std::to_string(first_token + plan.rows(block) - 1);
    const auto queries = std::span(inputs.query)
                             .subspan(plan.tensor_offset(head, block),
                                      std::size_t{plan.rows(block)} * shape.head_dim);
    return DataCopy{"outputs" + of_rows,
                    plan.tile(head, block),
                    plan.output_address(),
                    {},
                    Arrival::compute,
                    {DataCopy{"queries" + of_rows,
                              plan.tile(head, block),
                              plan.query_address(),
                              copy_of(queries),
                              Arrival::host_write,
                              {}},
                     head_data(plan, "keys" + of_head, inputs.head_slice(inputs.key, head), head,
                               block, plan.key_address()),
                     head_data(plan, "values" + of_head, inputs.head_slice(inputs.value, head),
                               head, block, plan.value_address())}};
}

}  // namespace ipu_attention
