/*
 * Turns a GemmPlan into the three-superstep device program of a blocked matrix product over grid x
 * grid x grid product tiles. ProductTiles maps plan coordinates (i, j, k) to physical tile numbers
 * for all three builders. Operand blocks first move from their home tiles; then every product tile
 * multiplies and ships its partial to the k = 0 tile; then those tiles sum their partials and send
 * the sums to the host buffer. Either exchange schedule may be refused when compiled, which ends
 * the build with that error.
 */
#include "gemm_program.hpp"

#include <string>
#include <vector>

#include "gemm_kernels.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_try/try.hpp"

namespace ipu_gemm {
namespace {

using ipu_card::ByteRange;
using ipu_card::Codelet;
using ipu_exchange::ExchangeError;
using ipu_exchange::ExchangeReceiver;
using ipu_exchange::ExchangeTransfer;

// Physical tile numbers of the plan's products.
class ProductTiles {
  public:
    // Keeps a reference, so the plan must outlive this object.
    explicit ProductTiles(const GemmPlan& plan) : plan_(plan) {}

    std::uint16_t operator()(std::uint32_t i, std::uint32_t j, std::uint32_t k) const {
        return ipu_runner::physical_tile(plan_.product_tile(i, j, k));
    }

  private:
    const GemmPlan& plan_;
};

// A(i,k) goes from its home (i,0,k) to every (i,j,k); B(k,j) from its home
// (0,j,k) to every (i,j,k). One multicast per block; none when grid is 1.
std::expected<ipu_card::Superstep, ExchangeError> distribute_operands(const GemmPlan& plan,
                                                                      const ProductTiles& tile) {
    const std::uint32_t g = plan.grid;
    std::vector<ExchangeTransfer> transfers;
    // The g > 1 test skips the body for a one-block grid, whose single tile already holds both
    // operands, so an empty schedule is compiled.
    for (std::uint32_t k = 0; k < g && g > 1; ++k) {
        for (std::uint32_t i = 0; i < g; ++i) {
            // The sender is home tile j = 0, and receivers j = 1..g-1 get the block at the same A
            // address the codelet reads. For g = 2 this makes two A and two B transfers per k,
            // each with one receiver.
            ExchangeTransfer a{tile(i, 0, k), plan.a_address(), plan.block_bytes(), {}};
            for (std::uint32_t j = 1; j < g; ++j) {
                a.receivers.push_back(ExchangeReceiver{tile(i, j, k), plan.a_address()});
            }
            transfers.push_back(std::move(a));
        }
        for (std::uint32_t j = 0; j < g; ++j) {
            ExchangeTransfer b{tile(0, j, k), plan.b_address(), plan.block_bytes(), {}};
            for (std::uint32_t i = 1; i < g; ++i) {
                b.receivers.push_back(ExchangeReceiver{tile(i, j, k), plan.b_address()});
            }
            transfers.push_back(std::move(b));
        }
    }
    auto schedule = ipu_exchange::ExchangeSchedule::compile(std::move(transfers));
    IPU_TRY(schedule);
    return ipu_card::Superstep{"distribute operands", {}, std::move(*schedule), {}};
}

// work is block cubed, one multiply-accumulate per term; block 4 gives 64.
Codelet block_product(const GemmPlan& plan, std::uint16_t physical_tile) {
    const std::uint32_t bytes = plan.block_bytes();
    return Codelet{
        .kernel = std::string(block_product_kernel),
        .tile = physical_tile,
        .inputs = {ByteRange{plan.a_address(), bytes}, ByteRange{plan.b_address(), bytes}},
        .outputs = {ByteRange{plan.partial_address(), bytes}},
        .cost_class = ipu_card::CostClass::F32MultiplyAccumulate,
        .work = std::uint64_t{plan.block} * plan.block * plan.block,
        .body =
            [plan](ipu_card::TileView& view) {
                // The body captures the plan by value, so it stays valid after this builder
                // returns, and it reads and writes exactly the ranges declared above.
                const auto a = view.read<float>(plan.a_address(), plan.block_elements());
                const auto b = view.read<float>(plan.b_address(), plan.block_elements());
                std::vector<float> product(plan.block_elements());
                multiply_blocks(a, b, plan.block, product);
                view.write<float>(plan.partial_address(), product);
            },
    };
}

// Tile (i, j, k) with k >= 1 sends its partial to received_partial_address(k) on output tile (i,
// j, 0). That tile's own k = 0 partial stays at partial_address, and partial_sum reads all grid
// blocks as one range from there.
std::expected<ipu_card::Superstep, ExchangeError> block_products(const GemmPlan& plan,
                                                                 const ProductTiles& tile) {
    ipu_card::Superstep step{"block products", {}, {}, {}};
    std::vector<ExchangeTransfer> transfers;
    for (std::uint32_t i = 0; i < plan.grid; ++i) {
        for (std::uint32_t j = 0; j < plan.grid; ++j) {
            for (std::uint32_t k = 0; k < plan.grid; ++k) {
                step.compute.push_back(block_product(plan, tile(i, j, k)));
                if (k > 0) {
                    transfers.push_back(ExchangeTransfer{
                        tile(i, j, k),
                        plan.partial_address(),
                        plan.block_bytes(),
                        {ExchangeReceiver{tile(i, j, 0), plan.received_partial_address(k)}}});
                }
            }
        }
    }
    auto schedule = ipu_exchange::ExchangeSchedule::compile(std::move(transfers));
    IPU_TRY(schedule);
    step.exchange = std::move(*schedule);
    return step;
}

// Adds the grid partials on an output tile into one block. work counts one add per partial
// element, so grid 2 and block 4 give 2 * 16 = 32.
Codelet partial_sum(const GemmPlan& plan, std::uint16_t physical_tile) {
    const std::uint32_t partials_bytes = plan.grid * plan.block_bytes();
    return Codelet{
        .kernel = std::string(partial_sum_kernel),
        .tile = physical_tile,
        .inputs = {ByteRange{plan.partial_address(), partials_bytes}},
        .outputs = {ByteRange{plan.sum_address(), plan.block_bytes()}},
        .cost_class = ipu_card::CostClass::F32Add,
        .work = std::uint64_t{plan.grid} * plan.block_elements(),
        .body =
            [plan](ipu_card::TileView& view) {
                const auto partials = view.read<float>(
                    plan.partial_address(), std::size_t{plan.grid} * plan.block_elements());
                std::vector<float> sum(plan.block_elements());
                sum_blocks(partials, sum);
                view.write<float>(plan.sum_address(), sum);
            },
    };
}

// No exchange is compiled here, so this step cannot fail. Each sum lands at result_offset, which
// puts the blocks in row-major block order in `results`.
ipu_card::Superstep sum_partials(const GemmPlan& plan, const ProductTiles& tile,
                                 ipu_card::HostBufferId results) {
    ipu_card::Superstep step{"sum partials", {}, {}, {}};
    for (std::uint32_t i = 0; i < plan.grid; ++i) {
        for (std::uint32_t j = 0; j < plan.grid; ++j) {
            step.compute.push_back(partial_sum(plan, tile(i, j, 0)));
            step.host_sends.push_back(ipu_card::HostSend{tile(i, j, 0), plan.sum_address(),
                                                         plan.block_bytes(), results,
                                                         result_offset(plan, {i, j})});
        }
    }
    return step;
}

}  // namespace

std::expected<ipu_card::Program, ExchangeError> build_gemm_program(const GemmPlan& plan,
                                                                   ipu_card::HostBufferId results) {
    const ProductTiles tile(plan);
    auto distribute = distribute_operands(plan, tile);
    IPU_TRY(distribute);
    auto products = block_products(plan, tile);
    IPU_TRY(products);
    ipu_card::Program program;
    // The superstep order follows the data: operands must be in place before products read them,
    // and partials must arrive before they are summed.
    program.supersteps.push_back(std::move(*distribute));
    program.supersteps.push_back(std::move(*products));
    program.supersteps.push_back(sum_partials(plan, tile, results));
    return program;
}

}  // namespace ipu_gemm
