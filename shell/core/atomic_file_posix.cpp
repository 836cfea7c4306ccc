/*
 * Writes a file by way of a temporary one, using POSIX calls. Each step first asks the probe, then
 * does its work, and any failure returns at once. Two guard objects clean up on those early
 * returns: one closes the descriptor, the other unlinks the temporary file until the rename has
 * succeeded.
 */
#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "core/atomic_file_names.hpp"

namespace orvane {

namespace {

namespace fs = std::filesystem;
using atomic_file_names::temporary_prefix;
using atomic_file_names::temporary_suffix;

std::unexpected<Error> io_failure(std::string what, const fs::path& path, int error_number)
{
    return fail(ErrorKind::io, what + " " + path.string() + ": " + std::generic_category().message(error_number));
}

// Owns an open file descriptor; close() reports the result, the destructor ignores it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int close()
    {
        // Linux releases the descriptor even when close fails, so it is never retried.
        int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Removes the temporary file unless the rename has consumed it.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        // An empty path means that the file has been released and there is nothing to unlink.
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    const fs::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    fs::path path_;
};

// Returns 0 or an errno value. A write may take only part of the data: if 4 of 10 bytes are
// accepted, the view shrinks to the remaining 6 and the loop goes on. A call interrupted by a
// signal before writing anything is repeated.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int sync_folder(const fs::path& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    // The return value is read from errno before the descriptor's destructor runs, so its close
    // cannot overwrite the error.
    if (::fsync(fd.get()) != 0)
        return errno;
    return fd.close();
}

} // namespace

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, const WriteStepProbe& probe,
                                   FilePermissions permissions)
{
    // Calling an empty std::function throws, so a missing probe counts as success.
    auto step = [&](WriteStep next) -> Result<void> { return probe ? probe(next) : Result<void>{}; };
    // The temporary file must share the target's folder, because rename cannot move a file across
    // file systems.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    if (auto ready = step(WriteStep::create_folder); !ready)
        return ready;
    std::error_code created;
    fs::create_directories(folder, created);
    if (created)
        return fail(ErrorKind::io, "cannot create folder " + folder.string() + ": " + created.message());

    if (auto ready = step(WriteStep::create_temp); !ready)
        return ready;
    // mkstemp creates the file exclusively with mode 0600: the settings hold sign-in tokens.
    std::string name = (folder / (temporary_prefix(target.filename().string()) + std::string(temporary_suffix))).string();
    // mkostemp replaces the six X characters inside the string itself, so the guard below may take
    // the name only after this call.
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return io_failure("cannot create a temporary file in", folder, errno);
    TemporaryFile temporary{fs::path(name)};
    // The bits are set before a byte is written, so the file never appears with others.
    if (permissions == FilePermissions::executable && ::fchmod(fd.get(), 0755) != 0)
        return io_failure("cannot make executable", temporary.path(), errno);

    if (auto ready = step(WriteStep::write); !ready)
        return ready;
    if (int error = write_all(fd.get(), bytes))
        return io_failure("cannot write", temporary.path(), error);

    if (auto ready = step(WriteStep::sync_file); !ready)
        return ready;
    // Without this flush the rename could reach the disk before the data, and a power loss could
    // leave the target empty or incomplete.
    if (::fsync(fd.get()) != 0)
        return io_failure("cannot flush", temporary.path(), errno);

    if (auto ready = step(WriteStep::close); !ready)
        return ready;
    // Closed explicitly because the destructor ignores errors; one reported here still stops the
    // write before the target is replaced.
    if (int error = fd.close())
        return io_failure("cannot close", temporary.path(), error);

    if (auto ready = step(WriteStep::rename); !ready)
        return ready;
    if (::rename(temporary.path().c_str(), target.c_str()) != 0)
        return io_failure("cannot replace", target, errno);
    // The temporary name no longer belongs to this write, so the guard must not unlink it.
    temporary.release();

    // The new contents are in place; this makes the rename itself survive a power loss.
    if (auto ready = step(WriteStep::sync_folder); !ready)
        return ready;
    // A failure from here on is reported although the target already holds the new contents, so an
    // error does not prove that the old file is still there.
    if (int error = sync_folder(folder))
        return io_failure("cannot flush folder", folder, error);
    return {};
}

} // namespace orvane
