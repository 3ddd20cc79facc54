#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace ipu_fault_coverage {

// A one-line progress display on a terminal: faults done of all, time elapsed, an
// estimate of the time left, and the survivors so far, redrawn in place. Writes
// nothing when `out` is not a terminal. Not thread-safe: one caller at a time.
class ProgressLine {
  public:
    ProgressLine(std::FILE* out, std::size_t total);

    // Redraws the line after `done` faults, `survivors` of them activated and not caught.
    void update(std::size_t done, std::size_t survivors);

    // Clears the line, so that what follows starts on a clean one.
    void finish();

  private:
    std::FILE* out_;
    bool terminal_;
    std::size_t total_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace ipu_fault_coverage
