#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "ipu_fault_coverage/card_defects.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"

namespace ipu_fault_coverage {

// Faults drawn, activated (they changed something the card holds or reports), and
// caught among the activated (some case failed).
struct Counts {
    std::size_t drawn = 0;
    std::size_t activated = 0;
    std::size_t caught = 0;

    // caught / activated, or 1 when nothing was activated.
    double coverage() const;
};

// Caught faults tied to a place (a tile or an address bit), and those among them
// whose first catching case's first-difference line names that place.
struct Localization {
    std::size_t tied = 0;
    std::size_t named = 0;

    // named / tied, or 1 when no caught fault was tied to a place.
    double share() const;
};

// The outcomes of a sample of faults, counted overall, per site and per kind.
class CoverageTally {
  public:
    void add(FaultOutcome outcome);

    const Counts& overall() const { return overall_; }
    // Every site and kind of the space, in declaration order, with its counts.
    const std::map<ipu_sim::FaultSite, Counts>& by_site() const { return by_site_; }
    const std::map<ipu_sim::FaultKind, Counts>& by_kind() const { return by_kind_; }
    // Per way of catching: the caught faults whose first catching case ended so.
    const std::map<CatchKind, std::size_t>& caught_by() const { return caught_by_; }
    const Localization& localization() const { return localization_; }

    // Activated faults that no case caught, in the order they were added.
    const std::vector<FaultOutcome>& survivors() const { return survivors_; }
    // Caught faults whose first catching line did not name their place.
    const std::vector<FaultOutcome>& unlocalized() const { return unlocalized_; }
    // Faults a case failed under although the device recorded no change: either
    // the device missed a change, or a case fails for another reason.
    const std::vector<FaultOutcome>& caught_unactivated() const { return caught_unactivated_; }
    // Faults under which a runner did not end by its own checks: it died of a
    // signal, ran past the time limit, or broke (a runner must report wrong data,
    // whatever it is, with a first difference and exit status 1).
    const std::vector<FaultOutcome>& broken_runners() const { return broken_runners_; }

  private:
    Counts overall_;
    std::map<ipu_sim::FaultSite, Counts> by_site_;
    std::map<ipu_sim::FaultKind, Counts> by_kind_;
    std::map<CatchKind, std::size_t> caught_by_;
    Localization localization_;
    std::vector<FaultOutcome> survivors_;
    std::vector<FaultOutcome> unlocalized_;
    std::vector<FaultOutcome> caught_unactivated_;
    std::vector<FaultOutcome> broken_runners_;
};

// Card defects of one kind: drawn, caught (some case failed, activated or not),
// and caught with a first difference that names their place (localization.hpp),
// and for an SRAM cell its bit too.
struct DefectCounts {
    std::size_t drawn = 0;
    std::size_t caught = 0;
    std::size_t named = 0;
    std::size_t named_with_bit = 0;

    // caught / drawn and named / drawn, or 1 when nothing was drawn.
    double caught_share() const;
    double named_share() const;
};

// The outcomes of a sample of card defects, counted per kind.
class DefectTally {
  public:
    void add(DefectKind kind, FaultOutcome outcome);

    // The kinds drawn, in declaration order, with their counts.
    const std::map<DefectKind, DefectCounts>& by_kind() const { return by_kind_; }
    // Defects no case caught, and caught ones whose place went unnamed, in the
    // order they were added.
    const std::vector<FaultOutcome>& uncaught() const { return uncaught_; }
    const std::vector<FaultOutcome>& unnamed() const { return unnamed_; }

  private:
    std::map<DefectKind, DefectCounts> by_kind_;
    std::vector<FaultOutcome> uncaught_;
    std::vector<FaultOutcome> unnamed_;
};

}  // namespace ipu_fault_coverage
