/*
 * Writes the new contents to a temporary neighbour of the target and renames it into place once
 * the bytes are flushed. A failure up to the rename removes the temporary file and leaves the
 * target as it was. Errors carry the path and the system's reason.
 */
#include "http/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvane::http {

namespace {

std::unexpected<Error> io_failure(const std::string& what, const std::filesystem::path& path, int error)
{
    return fail(ErrorKind::io, what + " " + path.string() + ": " + std::strerror(error));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closing reports write-back errors that fsync may not have seen on some file systems.
    int close()
    {
        int result = ::close(fd_);
        // Given up even when close fails, so that the destructor cannot close the same number
        // again after another thread has opened a file under it.
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

Result<void> write_all(int fd, std::string_view contents, const std::filesystem::path& path)
{
    while (!contents.empty()) {
        auto written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return io_failure("cannot write", path, errno);
        }
        // write may take only a part: if 6 of 10 bytes went out, the next round sends the last 4.
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view contents)
{
    // A bare file name has an empty parent, hence ".". The temporary file shares the target's
    // folder because rename cannot cross file systems.
    auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string temporary = (folder / (target.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file with mode 0600.
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0)
        return io_failure("cannot create a file beside", target, errno);

    auto written = write_all(file.get(), contents, temporary);
    // The flush precedes the rename, or a crash could leave the target's name on incomplete data.
    // The later steps run only while `written` holds success, so the first error is the one
    // returned.
    if (written && ::fsync(file.get()) != 0)
        written = io_failure("cannot flush", temporary, errno);
    if (written && file.close() != 0)
        written = io_failure("cannot close", temporary, errno);
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
        written = io_failure("cannot replace", target, errno);
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }

    // The target already has the new contents here: a failure below means only that the rename may
    // not outlast a crash.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        return io_failure("cannot sync the folder of", target, errno);
    return {};
}

} // namespace orvane::http
