#pragma once

#include <expected>
#include <string>

namespace ipu_file {

// Whether a commit flushes the new file to disk before it takes the target's place:
// with `no`, a crash soon after may leave an empty file there, never a partial one
// of the new output mixed with the old.
enum class Flush { no, yes };

// What kept a file from taking its target's place: the step that failed and the
// operating system's error number (0 for `used`).
struct ReplaceError {
    enum class Step { create, write, rename, used };
    Step step;
    int error;

    // "cannot create a file beside it: REASON", "cannot write it: REASON",
    // "cannot move it into place: REASON" or "it was already committed or
    // discarded", REASON the operating system's text for `error`.
    std::string text() const;
};

// A file on its way to `target`: a new file made beside the target (in the same
// directory, so that the rename putting it in place is atomic), written whole,
// then renamed over the target. Until commit() succeeds the target stays as it
// was, and destroying the object removes the new file. Move-only.
class ReplacingFile {
  public:
    // Makes the new file "<target>.XXXXXX", open for reading and writing, with the
    // permissions of the regular file at `target` or, when there is none, those of
    // a new file (0666 less the umask). Fails at Step::create, for example when the
    // directory does not exist or is not writable.
    static std::expected<ReplacingFile, ReplaceError> create(std::string target);

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) = delete;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    const std::string& target() const { return target_; }
    // The new file's path and its open descriptor, -1 once committed or discarded.
    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }

    // Closes the new file, after flushing it to disk with Flush::yes, and renames it
    // over the target. Fails at Step::write or Step::rename, the new file removed, or
    // at Step::used once committed or discarded.
    std::expected<void, ReplaceError> commit(Flush flush);

    // Closes and removes the new file; the target stays as it was.
    void discard();

  private:
    ReplacingFile(std::string target, std::string path, int fd);

    std::string target_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace ipu_file
