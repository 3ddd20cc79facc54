/*
 * Renders the Markdown coverage report and decides the pass/fail goals. coverage_report reads a
 * CoverageTally and a DefectTally and writes the sections in a fixed order: a summary, per-site
 * and per-kind tables, the catch kinds, localization, card defects, goals, and the lists of
 * notable faults. The per-site and per-kind tables list every key from ipu_sim, so a site that was
 * never drawn still gets a row. judge_goals builds the verdict list that the goals section prints,
 * and it can also be called on its own.
 */
#include "ipu_fault_coverage/coverage_report.hpp"

#include <algorithm>
#include <cstdio>
#include <ranges>
#include <span>

namespace ipu_fault_coverage {
namespace {

// Takes a share from 0 to 1, for example 0.8765, and gives "87.7%".
std::string percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

std::string table_head(std::string_view heading) {
    return "| " + std::string(heading) +
           " | drawn | activated | caught | coverage |\n|---|--:|--:|--:|--:|\n";
}

std::string counts_row(std::string_view name, const Counts& counts) {
    // When nothing was activated, the row shows "-" instead of the 100% that Counts::coverage
    // would return.
    return "| " + std::string(name) + " | " + std::to_string(counts.drawn) + " | " +
           std::to_string(counts.activated) + " | " + std::to_string(counts.caught) + " | " +
           (counts.activated == 0 ? std::string("-") : percent(counts.coverage())) + " |\n";
}

// One row per key of `keys`, in their order; a key nothing was drawn for shows zeros.
template <typename Key, typename Name>
std::string counts_table(std::string_view heading, const std::map<Key, Counts>& counts,
                         std::span<const Key> keys, Name name) {
    std::string table = table_head(heading);
    // Keys are looked up in the given order. A key missing from the map is shown as default
    // Counts, which gives zeros.
    for (const Key key : keys) {
        const auto found = counts.find(key);
        table += counts_row(name(key), found == counts.end() ? Counts{} : found->second);
    }
    return table;
}

std::string_view catch_name(CatchKind how) {
    switch (how) {
        case CatchKind::WrongResult:
            return "a runner found a wrong result (exit status 1)";
        case CatchKind::SuiteCheck:
            return "the suite's check of the GEMM profile";
        case CatchKind::TimeLimit:
            return "the suite's time limit stopped a runner";
        case CatchKind::Crash:
            return "a runner died of a signal";
        case CatchKind::RunnerError:
            return "a runner broke (another exit status)";
    }
    // This is reached only by a value outside the named enumerators, and it gives an empty label.
    return "";
}

// Builds a shell line that reruns the suite under one fault. The fault text is single-quoted so
// that it reaches IPU_SIM_FAULT as a single word.
std::string command(const FaultOutcome& outcome, const std::string& suite) {
    return "IPU_SIM_FAULT='" + ipu_sim::fault_text(outcome.fault) +
           "' IPU_SIM_POWER_ON_SEED=" + std::to_string(outcome.power_on_seed) + " " + suite;
}

// One list item per fault: the command, then what the device and the first
// catching case said.
std::string fault_list(const std::vector<FaultOutcome>& outcomes, const std::string& suite) {
    if (outcomes.empty()) {
        return "none\n";
    }
    std::string list;
    for (const FaultOutcome& outcome : outcomes) {
        list += "- `" + command(outcome, suite) + "`\n";
        // The device line appears only for activated faults. The caught line uses the first
        // failure's runner line and falls back to its message when that line is empty.
        if (outcome.activated()) {
            list += "  - device: " + outcome.activation + "\n";
        }
        if (outcome.caught()) {
            const CaseFailure& first = outcome.failures.front();
            list += "  - first caught by `" + first.name +
                    "`: " + (first.runner_line.empty() ? first.message : first.runner_line) + "\n";
        }
        // Every crash, time limit or runner error is listed again with its message, even when it
        // is also the first failure shown above.
        for (const CaseFailure& failure : outcome.failures) {
            if (failure.how != CatchKind::WrongResult && failure.how != CatchKind::SuiteCheck) {
                list += "  - `" + failure.name + "`: " + failure.message + "\n";
            }
        }
    }
    return list;
}

std::string defect_table(const DefectTally& defects) {
    std::string table =
        "| defect | drawn | caught | caught / drawn | named / drawn |\n|---|--:|--:|--:|--:|\n";
    for (const auto& [kind, counts] : defects.by_kind()) {
        std::string named = percent(counts.named_share());
        // Only SRAM-cell defects add the share named down to the data bit: named_with_bit over
        // drawn, shown as 100% when nothing was drawn.
        if (kind == DefectKind::sram_cell) {
            named += " (and the bit: " +
                     percent(counts.drawn == 0 ? 1.0
                                               : static_cast<double>(counts.named_with_bit) /
                                                     static_cast<double>(counts.drawn)) +
                     ")";
        }
        table += "| " + std::string(defect_name(kind)) + " | " + std::to_string(counts.drawn) +
                 " | " + std::to_string(counts.caught) + " | " + percent(counts.caught_share()) +
                 " | " + named + " |\n";
    }
    return table;
}

// "Ran 2 suites at a time, in 20 s." for a sample run whole; for one merged from
// shards, the suites at a time of each (a range when they differ), their seconds
// in all and the longest shard's.
std::string how_it_ran(const std::vector<RunTiming>& timings) {
    if (timings.empty()) {
        return "Ran nothing.";
    }
    // A run with jobs 2, 4 and 4 gives "2 to 4 suites". The plural follows the largest value, so
    // only a maximum of 1 reads "suite".
    const auto [fewest, most] = std::ranges::minmax(
        timings | std::views::transform([](const RunTiming& timing) { return timing.jobs; }));
    std::string jobs = std::to_string(fewest);
    if (most != fewest) {
        jobs += " to " + std::to_string(most);
    }
    jobs += most == 1 ? " suite" : " suites";
    char text[160];
    // A single timing stands for one whole run. Several timings stand for merged shards: shards of
    // 20 s and 30 s give "50 s in all, the longest shard 30 s".
    if (timings.size() == 1) {
        std::snprintf(text, sizeof text, "Ran %s at a time, in %.0f s.", jobs.c_str(),
                      timings.front().seconds);
        return text;
    }
    double total = 0.0;
    double longest = 0.0;
    for (const RunTiming& timing : timings) {
        total += timing.seconds;
        longest = std::max(longest, timing.seconds);
    }
    std::snprintf(text, sizeof text,
                  "Ran as %zu shards, merged: %s at a time in each, %.0f s in all, the "
                  "longest shard %.0f s.",
                  timings.size(), jobs.c_str(), total, longest);
    return text;
}

void add_defect_goals(const DefectTally& defects, std::vector<GoalVerdict>& verdicts) {
    for (const auto& [kind, counts] : defects.by_kind()) {
        const bool cells = kind == DefectKind::sram_cell;
        // SRAM cells are judged against their own caught goal and also against a named goal. Every
        // other kind is judged only on defect_caught_goal.
        const double goal = cells ? sram_cell_caught_goal : defect_caught_goal;
        verdicts.push_back({std::string(defect_name(kind)) + ": " + percent(counts.caught_share()) +
                                " caught, at least " + percent(goal),
                            counts.caught_share() >= goal, GoalKind::detection});
        if (cells) {
            verdicts.push_back(
                {std::string(defect_name(kind)) + ": " + percent(counts.named_share()) +
                     " named by tile and address, at least " + percent(sram_cell_named_goal),
                 counts.named_share() >= sram_cell_named_goal, GoalKind::detection});
        }
    }
}

}  // namespace

std::vector<GoalVerdict> judge_goals(const CoverageTally& tally, const DefectTally& defects) {
    std::vector<GoalVerdict> verdicts;
    const double overall = tally.overall().coverage();
    verdicts.push_back(
        {"coverage " + percent(overall) + " overall, at least " + percent(overall_coverage_goal),
         overall >= overall_coverage_goal, GoalKind::detection});
    const ipu_sim::FaultSite* lowest = nullptr;
    double lowest_share = 1.0;
    for (const auto& [site, counts] : tally.by_site()) {
        // Only sites with an activated fault compete for the lowest share. The strict < keeps the
        // first site in map order on a tie. If no site was activated, lowest stays null and the
        // share stays 1.0, so that 1.0 is what gets compared with the goal.
        if (counts.activated > 0 && (lowest == nullptr || counts.coverage() < lowest_share)) {
            lowest = &site;
            lowest_share = counts.coverage();
        }
    }
    verdicts.push_back(
        {"coverage at least " + percent(site_coverage_goal) + " at every site" +
             (lowest == nullptr ? std::string()
                                : " (lowest: " + std::string(ipu_sim::site_name(*lowest)) + ", " +
                                      percent(lowest_share) + ")"),
         lowest_share >= site_coverage_goal, GoalKind::detection});
    // With no tied faults, Localization::share gives 1.0, so that case is judged as full
    // localization.
    const double localized = tally.localization().share();
    verdicts.push_back(
        {"localization " + percent(localized) + ", at least " + percent(localization_goal),
         localized >= localization_goal, GoalKind::detection});
    add_defect_goals(defects, verdicts);
    const std::size_t broken = tally.broken_runners().size();
    // This is the only verdict of kind runners. The others are detection verdicts, which lets a
    // caller tell the runner-health goal apart from the coverage goals.
    verdicts.push_back({"every runner ended by its own checks (" + std::to_string(broken) +
                            (broken == 1 ? " fault" : " faults") +
                            " made one crash, hang or break)",
                        broken == 0, GoalKind::runners});
    return verdicts;
}

std::string coverage_report(const CoverageTally& tally, const DefectTally& defects,
                            const SampleDescription& sample) {
    std::string report =
        "# Activated-fault coverage\n\n" + std::to_string(sample.faults) +
        " faults drawn from the device's fault space with seed " + std::to_string(sample.seed) +
        ", the twenty cases run once under each.\n\n" + how_it_ran(sample.timings) + "\n\n";
    report += table_head("faults") + counts_row("all", tally.overall());
    report += "\n## By site\n\n" +
              counts_table("site", tally.by_site(), ipu_sim::all_fault_sites(), ipu_sim::site_name);
    report += "\n## By kind\n\n" +
              counts_table("kind", tally.by_kind(), ipu_sim::all_fault_kinds(), ipu_sim::kind_name);

    report += "\n## How the caught faults were caught (first failing case)\n\n";
    // Each caught, activated fault is counted once, under the catch kind of its first failing
    // case.
    for (const auto& [how, number] : tally.caught_by()) {
        report += "- " + std::string(catch_name(how)) + ": " + std::to_string(number) + "\n";
    }
    const Localization& localization = tally.localization();
    report += "\n## Localization\n\n" + std::to_string(localization.tied) +
              " caught faults are tied to one tile or one address bit; the first "
              "difference of the first failing case names it for " +
              std::to_string(localization.named) + " (" + percent(localization.share()) + ").\n";
    // The defect section and the defect lists appear only when defects were drawn. With zero
    // defects, by_kind would leave the table empty.
    if (sample.defects > 0) {
        report += "\n## Card defects\n\n" + std::to_string(sample.defects) +
                  " defects of each kind drawn uniformly over the card with seed " +
                  std::to_string(sample.seed) +
                  ", not over what the runs touch; one counts as caught when some case fails "
                  "under it, whether a run changed anything or not, and as named when that "
                  "case's first difference names its tile, and its address or route value.\n\n" +
                  defect_table(defects);
    }

    report += "\n## Goals\n\n";
    // The verdicts are rebuilt here from the same tallies, so the printed goals match what
    // judge_goals returns to other callers.
    for (const GoalVerdict& verdict : judge_goals(tally, defects)) {
        report += "- " + verdict.text + ": " + (verdict.met ? "met" : "NOT met") + "\n";
    }
    report +=
        "\n## Survivors (activated, not caught)\n\n" + fault_list(tally.survivors(), sample.suite);
    report += "\n## Caught, but the first difference does not name the place\n\n" +
              fault_list(tally.unlocalized(), sample.suite);
    report +=
        "\n## Caught without activation\n\n" + fault_list(tally.caught_unactivated(), sample.suite);
    report += "\n## A runner crashed, hung or broke\n\n" +
              fault_list(tally.broken_runners(), sample.suite);
    if (sample.defects > 0) {
        report +=
            "\n## Card defects no case caught\n\n" + fault_list(defects.uncaught(), sample.suite);
        report += "\n## Card defects caught, but the first difference does not name the place\n\n" +
                  fault_list(defects.unnamed(), sample.suite);
    }
    return report;
}

}  // namespace ipu_fault_coverage
