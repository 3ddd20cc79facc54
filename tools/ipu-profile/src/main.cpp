// ipu-profile: reads a per-tile cycle profile and shows it as a summary, a Perfetto
// trace, CSV or a self-contained HTML page.

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ipu_package/profile_view.hpp>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipu_profile/command_line.hpp"
#include "ipu_profile/heatmap_page.hpp"
#include "ipu_profile/perfetto_trace.hpp"
#include "ipu_profile/profile_files.hpp"
#include "ipu_profile/profile_summary.hpp"
#include "ipu_profile/sample_csv.hpp"
#include "ipu_profile/summary_json.hpp"
#include "ipu_profile/summary_text.hpp"
#include "ipu_profile/terminal_text.hpp"

namespace {

using ipu_profile::CommandLine;
using Written = std::expected<void, std::string>;

constexpr int failure_status = 2;

// One line on standard error, whatever the message holds.
int fail(std::string_view message) {
    std::cerr << "ipu-profile: " << ipu_profile::terminal_safe(message) << '\n';
    return failure_status;
}

Written write_summary(const CommandLine& command, const ipu_profile::ProfileSummary& summary,
                      std::ostream& out) {
    if (command.json) {
        out << ipu_profile::json_text(ipu_profile::summary_json(summary, command.top), 2) << '\n';
    } else {
        out << ipu_profile::summary_text(summary, command.top);
    }
    return {};
}

// Sends what `write` writes to the command's output file, or to standard output.
int emit(const CommandLine& command, const std::function<Written(std::ostream&)>& write) {
    Written written;
    if (command.output) {
        written = ipu_profile::write_output_file(*command.output, write);
    } else {
        written = write(std::cout);
        std::cout.flush();
        if (written && !std::cout) {
            written = std::unexpected(std::string("cannot write standard output"));
        }
    }
    return written ? 0 : fail(written.error());
}

// The line that says why the command's profile cannot be decoded.
std::string unreadable_text(const CommandLine& command, const ipu_package::PackageError& error) {
    return command.input + ": " + error.display();
}

// The summary adds the samples up while the profile is checked.
int show_summary(const CommandLine& command, ipu_package::InputStream input) {
    ipu_profile::SummaryBuilder builder;
    const auto view = ipu_package::ProfileView::open(std::move(input), builder);
    if (!view) {
        return fail(unreadable_text(command, view.error()));
    }
    const ipu_profile::ProfileSummary summary =
        std::move(builder).finish(view->root().getClockHz());
    return emit(command, [&](std::ostream& out) { return write_summary(command, summary, out); });
}

// The page gathers what it shows while the profile is checked.
int show_page(const CommandLine& command, ipu_package::InputStream input) {
    ipu_profile::HeatmapPageBuilder page;
    const auto view = ipu_package::ProfileView::open(std::move(input), page);
    if (!view) {
        return fail(unreadable_text(command, view.error()));
    }
    const std::string title = std::filesystem::path(command.input).filename().string();
    return emit(command, [&](std::ostream& out) {
        std::move(page).write(view->root().getClockHz(), title, out);
        return Written{};
    });
}

// Reads the profile from `input` once, in place, showing it to a Writer made for the
// output, then lets `finish` end it. The writer writes while the profile is checked:
// a profile that turns out to be unreadable leaves no output behind.
template <typename Writer>
int write_while_checking(const CommandLine& command, ipu_package::InputStream input,
                         const std::function<Written(Writer&)>& finish) {
    return emit(command, [&](std::ostream& out) -> Written {
        Writer writer(out);
        const auto view = ipu_package::ProfileView::open(std::move(input), writer);
        if (!view) {
            return std::unexpected(unreadable_text(command, view.error()));
        }
        return finish(writer);
    });
}

int show_trace(const CommandLine& command, ipu_package::InputStream input) {
    return write_while_checking<ipu_profile::PerfettoTraceWriter>(
        command, std::move(input), [](ipu_profile::PerfettoTraceWriter& trace) -> Written {
            if (const auto written = trace.finish(); !written) {
                return std::unexpected(std::string(ipu_profile::describe(written.error())));
            }
            return {};
        });
}

int show_csv(const CommandLine& command, ipu_package::InputStream input) {
    return write_while_checking<ipu_profile::SampleCsvWriter>(
        command, std::move(input), [](ipu_profile::SampleCsvWriter& csv) -> Written {
            csv.finish();
            return {};
        });
}

// Opens the profile, and refuses an output that would replace it, before anything is
// read or written.
int run(const CommandLine& command) {
    auto input = ipu_profile::open_profile_input(command.input);
    if (!input) {
        return fail(input.error());
    }
    if (command.output) {
        if (const auto apart =
                ipu_profile::check_output_is_not_input(*command.output, command.input, input->file);
            !apart) {
            return fail(apart.error());
        }
    }
    switch (command.subcommand) {
        case ipu_profile::Subcommand::Summary:
            return show_summary(command, std::move(input->stream));
        case ipu_profile::Subcommand::Csv:
            return show_csv(command, std::move(input->stream));
        case ipu_profile::Subcommand::Html:
            return show_page(command, std::move(input->stream));
        case ipu_profile::Subcommand::Trace:
            return show_trace(command, std::move(input->stream));
        case ipu_profile::Subcommand::Help:
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto command = ipu_profile::parse_command_line(args);
    if (!command) {
        fail(command.error());
        std::cerr << ipu_profile::usage_line << '\n';
        return failure_status;
    }
    if (command->subcommand == ipu_profile::Subcommand::Help) {
        std::cout << ipu_profile::usage_line << '\n';
        return 0;
    }
    try {
        return run(*command);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for this profile");
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
