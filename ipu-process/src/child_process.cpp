/*
 * Runs child programs with posix_spawn, giving them standard streams that are memory files or a
 * named output file rather than pipes. run_child writes the input into a memory file and spawns
 * the child with its descriptors duplicated onto 0, 1 and 2. It then waits with wait4 and reads
 * the output files back by offset. BackgroundChild keeps only the pid, and its own descriptors
 * close when start returns. Descriptor closes each file on every return path, and the files made
 * here are opened close-on-exec, so the child reaches them only through the copies on 0, 1 and 2.
 */
#include "ipu_process/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "ipu_text/os_error.hpp"
#include "ipu_try/try.hpp"

// The process environment, read each time a child's environment is built.
extern char** environ;

namespace ipu_process {
namespace {

std::string failure(const std::string& what, int error) {
    return what + ": " + ipu_text::os_error_message(error);
}

// Keeps each inherited entry whose name is not among the changes, then appends each change that
// has a value, so a nullopt change only removes the name. An entry without '=' is compared whole,
// because find gives npos and substr then takes all of it.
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

// The pointers point into `texts`, which must outlive them and not be resized. The trailing null
// ends the argv or envp array.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// An open file descriptor, closed with the object.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }

  private:
    int fd_;
};

// An anonymous file in memory holding `content`.
std::expected<Descriptor, std::string> memory_file(const std::string& content = {}) {
    // MFD_CLOEXEC keeps this descriptor out of the child; the dup2 copies made by the file actions
    // still reach it.
    Descriptor file(::memfd_create("child-stream", MFD_CLOEXEC));
    if (file.get() < 0) {
        return std::unexpected(failure("cannot make a child's streams", errno));
    }
    // pwrite at offset 0 leaves the file position at the start, so the child reads its input from
    // the first byte. A short write counts as failure.
    if (::pwrite(file.get(), content.data(), content.size(), 0) !=
        static_cast<ssize_t>(content.size())) {
        return std::unexpected(failure("cannot make a child's streams", errno));
    }
    return file;
}

std::string content_of(const Descriptor& file) {
    std::string text;
    char buffer[65536];
    ssize_t got;
    // pread by explicit offset ignores the shared file position that the child's writes advanced.
    // The loop ends at end of file or on any read error.
    while ((got = ::pread(file.get(), buffer, sizeof buffer, static_cast<off_t>(text.size()))) >
           0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::expected<Descriptor, std::string> output_file(const std::string& path) {
    // O_TRUNC replaces any earlier content; 0644 applies only when the file is created.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        return std::unexpected(failure("cannot open " + path, errno));
    }
    return file;
}

std::expected<pid_t, std::string> spawn(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const EnvironmentChanges& changes, int input, int out,
                                        int err, const std::string& working_directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // When `out` and `err` are the same descriptor, both streams share one open file and the
    // child's writes interleave in it.
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    if (!working_directory.empty()) {
        // The directory change happens in the child before exec, so this process's directory is
        // untouched.
        posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    }
    // argv[0] is the executable path as given.
    std::vector<std::string> argument_texts = {executable};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment = changed_environment(changes);
    std::vector<char*> envp = pointers_to(environment);

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, so that number is the one
    // reported.
    const int started =
        ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::unexpected(failure("cannot start " + executable, started));
    }
    return pid;
}

// 2 seconds and 500000 microseconds give 2.5.
double seconds(timeval time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Waits for `pid` and fills in how it ended and what it used.
void wait_for(pid_t pid, ChildRun& run) {
    int status = 0;
    rusage usage{};
    // Retries whenever a signal interrupts the wait.
    while (::wait4(pid, &status, 0, &usage) == -1 && errno == EINTR) {
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // ru_maxrss is in kibibytes on Linux, so 2048 gives 2.0 MiB.
    run.peak_resident_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

std::expected<ChildRun, std::string> run_child(const std::string& executable,
                                               const std::vector<std::string>& arguments,
                                               const ChildSetup& setup) {
    const auto input = memory_file(setup.input);
    IPU_TRY(input);
    const auto out = setup.out_file.empty() ? memory_file() : output_file(setup.out_file);
    IPU_TRY(out);
    const auto err = memory_file();
    IPU_TRY(err);
    // Joining points standard error at the output file, so both streams appear in one text, in the
    // order the child wrote them.
    const int error_target = setup.join_error_into_out ? out->get() : err->get();
    const auto pid = spawn(executable, arguments, setup.environment, input->get(), out->get(),
                           error_target, setup.working_directory);
    IPU_TRY(pid);
    ChildRun run;
    wait_for(*pid, run);
    // With out_file set, the output went to that file and `out` stays empty.
    if (setup.out_file.empty()) {
        run.out = content_of(*out);
    }
    // The files are read only after the child has been reaped, so everything it wrote before
    // ending is in them.
    run.err = content_of(*err);
    return run;
}

std::expected<BackgroundChild, std::string> BackgroundChild::start(
    const std::string& executable, const std::vector<std::string>& arguments,
    const EnvironmentChanges& environment, const std::string& output_path) {
    const auto input = memory_file();
    IPU_TRY(input);
    const auto output = output_file(output_path);
    IPU_TRY(output);
    const auto pid =
        spawn(executable, arguments, environment, input->get(), output->get(), output->get(), "");
    IPU_TRY(pid);
    // The input and output descriptors close on return; the child keeps its copies.
    return BackgroundChild(*pid);
}

BackgroundChild::BackgroundChild(BackgroundChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)) {}

BackgroundChild::~BackgroundChild() {
    // Kills and then reaps, so no zombie is left behind. A pid of -1, left after a move or a wait,
    // skips both.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ChildRun ignored;
        wait_for(pid_, ignored);
    }
}

// A pid of -1 would reach every process this one may signal, or wait for any child:
// once the child is gone, there is nobody to signal or wait for.
void BackgroundChild::kill(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

int BackgroundChild::wait() {
    if (pid_ <= 0) {
        return -1;
    }
    ChildRun ended;
    // exchange sets pid_ to -1 before waiting, so a later wait, kill or destruction does nothing.
    wait_for(std::exchange(pid_, -1), ended);
    return ended.exit_code;
}

}  // namespace ipu_process
