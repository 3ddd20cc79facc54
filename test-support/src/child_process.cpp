/*
 * Runs child processes for tests through posix_spawn, with their standard streams redirected to
 * anonymous memory files or to a given file. spawn builds argv and an edited copy of the
 * environment, places the given descriptors on 0, 1 and 2 in the child and optionally changes its
 * directory. run_child waits with wait4 and then reads back what the child wrote, together with
 * its CPU time and peak memory. The background child spawns without waiting and is later signalled
 * or waited for, and pid_ is set to -1 once the child is reaped.
 */
#include "test_support/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

// Copies the parent's environment without any name that `changes` mentions, then appends each
// change that holds a value. A change holding no value therefore removes the variable, and one
// holding a value replaces it rather than adding a second entry.
std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (!changes.contains(setting.substr(0, setting.find('=')))) {
            entries.push_back(setting);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// The pointers point into `texts`, which must outlive them and must not grow; the trailing null
// ends the list as exec expects.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// An anonymous file in memory, closed with the object.
class MemoryFile {
  public:
    // MFD_CLOEXEC closes this descriptor on exec; the child still gets the copies that spawn's
    // dup2 actions put on 0, 1 and 2, because dup2 leaves those without the flag.
    MemoryFile() : file_(::memfd_create("test-child-stream", MFD_CLOEXEC)) {
        if (file_ < 0) {
            throw std::runtime_error("memfd_create failed");
        }
    }
    explicit MemoryFile(const std::string& content) : MemoryFile() {
        // pwrite leaves the file offset at 0, and the child's standard input shares that offset,
        // so the child reads the content from its start.
        if (::pwrite(file_, content.data(), content.size(), 0) !=
            static_cast<ssize_t>(content.size())) {
            throw std::runtime_error("cannot write a child's input");
        }
    }
    ~MemoryFile() { ::close(file_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int get() const { return file_; }

    std::string content() const {
        std::string text;
        char buffer[65536];
        ssize_t got;
        // Reading at the length gathered so far ignores the shared offset that the child's writes
        // moved; the loop stops at end of file or on an error.
        while ((got = ::pread(file_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

  private:
    int file_;
};

pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments,
            const EnvironmentChanges& changes, int input, int out, int err,
            const std::string& working_directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (!working_directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    }
    // argv[0] is the executable path itself; posix_spawn does not search PATH, so `executable`
    // must be a path.
    std::vector<std::string> argument_texts = {executable};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment = changed_environment(changes);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = 0;
    const int started =
        ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The actions are destroyed whether or not the start succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        throw std::runtime_error("cannot start " + executable);
    }
    return pid;
}

double seconds(timeval time) {
    // For example, {1, 500000} gives 1.5 seconds.
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Waits for `pid`; its exit code, or -1 when it did not exit normally. `usage`, when
// given, receives what the child used.
int exit_code_of(pid_t pid, rusage* usage = nullptr) {
    int status = 0;
    // The wait restarts whenever a signal interrupts it.
    while (::wait4(pid, &status, 0, usage) == -1 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildRun run_child(const std::string& executable, const std::vector<std::string>& arguments,
                   const ChildSetup& setup) {
    const MemoryFile input(setup.input);
    const MemoryFile out;
    const MemoryFile err;
    int out_target = out.get();
    // With an out_file the child writes there, and run.out stays empty because the memory file
    // then receives nothing.
    if (!setup.out_file.empty()) {
        out_target = ::open(setup.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_target < 0) {
            throw std::runtime_error("cannot open " + setup.out_file);
        }
    }
    // When the streams are joined, 1 and 2 share one descriptor and one offset, so the output
    // lands in the order the child wrote it.
    const pid_t pid =
        spawn(executable, arguments, setup.environment, input.get(), out_target,
              setup.join_error_into_out ? out_target : err.get(), setup.working_directory);
    // The parent closes its copy of the opened file right after spawning; the child keeps its own.
    if (out_target != out.get()) {
        ::close(out_target);
    }
    rusage usage{};
    ChildRun run;
    run.exit_code = exit_code_of(pid, &usage);
    run.out = out.content();
    run.err = err.content();
    run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // ru_maxrss is in kibibytes on Linux, so 65536 becomes 64.0 MiB.
    run.peak_resident_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

BackgroundChild::BackgroundChild(const std::string& executable,
                                 const std::vector<std::string>& arguments,
                                 const EnvironmentChanges& environment,
                                 const std::string& output_path) {
    // An empty memory file, so a read of standard input sees end of file at once.
    const MemoryFile input;
    const int output = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        throw std::runtime_error("cannot open " + output_path);
    }
    // Output and errors go to one file, and the empty directory leaves the child in the parent's
    // working directory.
    pid_ = spawn(executable, arguments, environment, input.get(), output, output, "");
    ::close(output);
}

// A child not yet waited for is killed and reaped, so it is neither left running nor left as a
// zombie.
BackgroundChild::~BackgroundChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        exit_code_of(pid_);
    }
}

void BackgroundChild::kill(int signal) {
    ::kill(pid_, signal);
}

int BackgroundChild::wait() {
    const int code = exit_code_of(pid_);
    // Marks the child as reaped so the destructor does not signal a process id that may by then
    // belong to another process.
    pid_ = -1;
    return code;
}

}  // namespace test_support
