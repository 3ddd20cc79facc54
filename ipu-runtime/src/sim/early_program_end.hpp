#pragma once

#include <optional>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The program-end site: a program run returns before the exchange of its last
// superstep has landed; that exchange lands as the next run starts. The trigger is
// asked once for every run that gets to its last superstep. Activated when that
// superstep has an exchange or host sends.
class EarlyProgramEnd final : public ExchangeFault {
  public:
    explicit EarlyProgramEnd(FaultInjector& faults) : faults_(faults) {}

    std::optional<Superstep> take_late_exchange() override;
    bool ends_before_exchange(const Superstep& step) override;

  private:
    FaultInjector& faults_;
    std::optional<Superstep> late_;
};

}  // namespace ipu_sim
