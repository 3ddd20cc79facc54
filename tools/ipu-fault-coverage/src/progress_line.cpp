/*
 * Draws a one-line progress display on a terminal: each update overwrites the line with faults
 * done of the total, time so far, an estimate of time left and the survivor count, and finish
 * erases the line. When the stream is not a terminal, update and finish write nothing.
 */
#include "ipu_fault_coverage/progress_line.hpp"

#include <unistd.h>

#include <string>

namespace ipu_fault_coverage {
namespace {

// "42 s", "3 min 05 s".
std::string duration_text(double seconds) {
    // Rounds to the nearest second, so 185.4 gives "3 min 05 s" and 59.6 rounds up to 60, giving
    // "1 min 00 s".
    const auto whole = static_cast<long>(seconds + 0.5);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    const long rest = whole % 60;
    return std::to_string(whole / 60) + " min " + (rest < 10 ? "0" : "") + std::to_string(rest) +
           " s";
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, std::size_t total)
    : out_(out),
      terminal_(::isatty(::fileno(out)) == 1),
      total_(total),
      started_(std::chrono::steady_clock::now()) {}

void ProgressLine::update(std::size_t done, std::size_t survivors) {
    if (!terminal_) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::string line = "\r\x1b[K" + std::to_string(done) + " of " + std::to_string(total_) +
                       " faults, " + duration_text(elapsed) + " so far";
    if (done > 0 && done < total_) {
        // Assumes the remaining runs take as long on average as those done: 30 s for 10 of 40
        // faults leaves about 90 s, shown as "1 min 30 s".
        const double left =
            elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
        line += ", about " + duration_text(left) + " left";
    }
    line += ", " + std::to_string(survivors) + (survivors == 1 ? " survivor" : " survivors");
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (terminal_) {
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
    }
}

}  // namespace ipu_fault_coverage
