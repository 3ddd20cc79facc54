/*
 * Builds the tree of copies that output block `at` depends on, so that a wrong output can be
 * traced back. The root is the sum on the output tile. Its sources are the partial for k = 0,
 * taken directly where it was computed, and each other k's partial, received at its own address
 * and sourced from the product tile that computed it. Each partial in turn has two sources, its A
 * and B operand blocks. Each of those is either the host-written copy on its home tile or a copy
 * received from that home.
 */
#include "gemm_data_flow.hpp"

#include "gemm_reference.hpp"

namespace ipu_gemm {
namespace {

using ipu_runner::Arrival;
using ipu_runner::DataCopy;

// Block `at` of operand `matrix` (named `name`) at `address` on `tile`, which is
// its home or received it from there.
DataCopy operand(const Matrix& matrix, char name, BlockCoordinate at, const GemmPlan& plan,
                 std::uint16_t tile, std::uint16_t home, std::uint32_t address) {
    DataCopy written{"operand " + block_label(name, at),
                     home,
                     address,
                     extract_block_bytes(matrix, plan, at),
                     Arrival::host_write,
                     {}};
    // On the home tile itself, the host-written copy is the whole chain.
    if (tile == home) {
        return written;
    }
    // A copy on another tile keeps the same name, address and bytes, arrives by exchange, and has
    // the home copy as its only source.
    DataCopy received{written.name, tile, address, written.expected, Arrival::exchange, {}};
    received.sources.push_back(std::move(written));
    return received;
}

// The partial of product (at.row, at.column, k) where its product tile computed it.
DataCopy computed_partial(const GemmPlan& plan, const GemmInputs& inputs, BlockCoordinate at,
                          std::uint32_t k) {
    // For step k, A's block is (row, k) with home product tile (row, 0, k), and B's is (k, column)
    // with home (0, column, k).
    const BlockCoordinate a{at.row, k};
    const BlockCoordinate b{k, at.column};
    const std::uint16_t tile = plan.product_tile(at.row, at.column, k);
    return DataCopy{
        "partial " + block_label('A', a) + " x " + block_label('B', b),
        tile,
        plan.partial_address(),
        extract_block_bytes(emulated_partial(plan, inputs.a, inputs.b, k), plan, at),
        Arrival::compute,
        {operand(inputs.a, 'A', a, plan, tile, plan.product_tile(at.row, 0, k), plan.a_address()),
         operand(inputs.b, 'B', b, plan, tile, plan.product_tile(0, at.column, k),
                 plan.b_address())}};
}

}  // namespace

DataCopy output_block_flow(const GemmPlan& plan, const GemmInputs& inputs, BlockCoordinate at) {
    const std::uint16_t output_tile = plan.output_tile(at);
    DataCopy sum{
        "sum " + block_label('C', at), output_tile, plan.sum_address(), {}, Arrival::compute, {}};
    // k = 0's partial is a direct source of the sum, with no received copy in between.
    sum.sources.push_back(computed_partial(plan, inputs, at, 0));
    for (std::uint32_t k = 1; k < plan.grid; ++k) {
        DataCopy computed = computed_partial(plan, inputs, at, k);
        // For k from 1 to grid-1, the partial is received on the output tile at
        // received_partial_address(k); a grid of 3, for example, adds received copies for k = 1
        // and k = 2.
        DataCopy received{computed.name,     output_tile,       plan.received_partial_address(k),
                          computed.expected, Arrival::exchange, {}};
        received.sources.push_back(std::move(computed));
        sum.sources.push_back(std::move(received));
    }
    return sum;
}

}  // namespace ipu_gemm
