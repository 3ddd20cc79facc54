#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ipu_process {

// Environment changes for a child: a value sets the name, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// How a child ended, what it wrote and what it used.
struct ChildRun {
    int exit_code = -1;  // -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string out;     // standard output (with standard error when they are joined)
    std::string err;     // standard error, unless joined into `out`
    // From wait4(): its CPU time (user and system) and its peak resident size, each
    // counting the children it waited for too.
    double cpu_seconds = 0;
    double peak_resident_mib = 0;
};

struct ChildSetup {
    EnvironmentChanges environment = {};  // applied over this process's environment
    std::string input = {};               // the child's whole standard input
    std::string working_directory = {};   // this process's own when empty
    bool join_error_into_out = false;     // one stream, interleaved as the child wrote it
    std::string out_file = {};  // when not empty, standard output goes there, not to `out`
};

// Runs `executable` with `arguments` as `setup` says and waits for it. The
// streams are files, not pipes, so a grandchild that keeps them open does not
// hold the caller up. Fails with one line, the operating system's reason last:
// "cannot make a child's streams: ...", "cannot open OUT_FILE: ..." or
// "cannot start EXECUTABLE: ...".
std::expected<ChildRun, std::string> run_child(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               const ChildSetup& setup = {});

// A child started in the background, with an empty standard input and its
// standard output and error going to the file `output_path`; killed and reaped
// on destruction unless waited for. Move-only.
class BackgroundChild {
  public:
    // Fails as run_child does.
    static std::expected<BackgroundChild, std::string> start(
        const std::string& executable, const std::vector<std::string>& arguments,
        const EnvironmentChanges& environment, const std::string& output_path);

    BackgroundChild(BackgroundChild&& other) noexcept;
    BackgroundChild& operator=(BackgroundChild&&) = delete;
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;
    ~BackgroundChild();

    // Sends `signal` to the child; nothing once it has been waited for.
    void kill(int signal);

    // Waits for the child; its exit code, or -1 when it did not exit normally or has
    // been waited for already (no other child of this process is waited for then).
    int wait();

  private:
    explicit BackgroundChild(int pid) : pid_(pid) {}

    int pid_ = -1;
};

}  // namespace ipu_process
