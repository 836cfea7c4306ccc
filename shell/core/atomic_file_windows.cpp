#include "core/atomic_file.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/atomic_file_names.hpp"
#include "core/path_text.hpp"

namespace orvane {

namespace {

namespace fs = std::filesystem;
using atomic_file_names::temporary_prefix;
using atomic_file_names::temporary_suffix;

std::unexpected<Error> io_failure(std::string what, const fs::path& path, DWORD error_number)
{
    return fail(ErrorKind::io, what + " " + path_to_utf8(path) + ": " +
                                   std::system_category().message(static_cast<int>(error_number)));
}

// Owns an open file handle; close() reports the result, the destructor ignores it.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    DWORD close()
    {
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? ERROR_SUCCESS : GetLastError();
    }

private:
    HANDLE handle_;
};

// Removes the temporary file unless the move has consumed it.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    void own(fs::path path) { path_ = std::move(path); }
    const fs::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    fs::path path_;
};

DWORD write_all(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return GetLastError();
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

// The temporary file, created exclusively under a name that no one else holds (as mkstemp
// does), with no sharing: until it is moved, no other program can open it.
HANDLE create_temporary(const fs::path& folder, const std::string& prefix, TemporaryFile& temporary, DWORD& error)
{
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < temporary_suffix.size(); ++i)
            name += alphabet[pick(random)];
        fs::path path = folder / path_from_utf8(name);
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporary.own(std::move(path));
            error = ERROR_SUCCESS;
            return handle;
        }
        error = GetLastError();
    }
    return INVALID_HANDLE_VALUE;
}

bool held_by_another_handle(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Moves the temporary file over the target. A reader that opened the target without
// FILE_SHARE_DELETE (a virus scanner, the search indexer, an editor) blocks the move while it
// holds the file; such holds are short, so the move is tried again for about a second before
// it fails. A read-only target is replaced as POSIX replaces a file without write permission:
// the attribute is cleared for the move and put back if the move fails.
DWORD replace_target(const fs::path& temporary, const fs::path& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (read_only)
        SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    DWORD error = ERROR_SUCCESS;
    auto pause = std::chrono::milliseconds(5);
    for (auto waited = std::chrono::milliseconds(0);; waited += pause, pause = std::min(pause * 2, std::chrono::milliseconds(200))) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = ERROR_SUCCESS;
            break;
        }
        error = GetLastError();
        if (!held_by_another_handle(error) || waited >= std::chrono::milliseconds(1000))
            break;
        std::this_thread::sleep_for(pause);
    }
    if (error != ERROR_SUCCESS && read_only)
        SetFileAttributesW(target.c_str(), attributes);
    return error;
}

} // namespace

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, const WriteStepProbe& probe,
                                   FilePermissions /*permissions: Windows has no mode bits; the folder's ACL applies*/)
{
    auto step = [&](WriteStep next) -> Result<void> { return probe ? probe(next) : Result<void>{}; };
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    if (auto ready = step(WriteStep::create_folder); !ready)
        return ready;
    std::error_code created;
    fs::create_directories(folder, created);
    if (created)
        return fail(ErrorKind::io, "cannot create folder " + path_to_utf8(folder) + ": " + created.message());

    if (auto ready = step(WriteStep::create_temp); !ready)
        return ready;
    TemporaryFile temporary;
    DWORD created_error = ERROR_SUCCESS;
    FileHandle file(create_temporary(folder, temporary_prefix(path_to_utf8(target.filename())), temporary, created_error));
    if (created_error != ERROR_SUCCESS)
        return io_failure("cannot create a temporary file in", folder, created_error);

    if (auto ready = step(WriteStep::write); !ready)
        return ready;
    if (DWORD error = write_all(file.get(), bytes))
        return io_failure("cannot write", temporary.path(), error);

    if (auto ready = step(WriteStep::sync_file); !ready)
        return ready;
    if (!FlushFileBuffers(file.get()))
        return io_failure("cannot flush", temporary.path(), GetLastError());

    if (auto ready = step(WriteStep::close); !ready)
        return ready;
    if (DWORD error = file.close())
        return io_failure("cannot close", temporary.path(), error);

    if (auto ready = step(WriteStep::rename); !ready)
        return ready;
    if (DWORD error = replace_target(temporary.path(), target))
        return io_failure("cannot replace", target, error);
    temporary.release();

    // MOVEFILE_WRITE_THROUGH returned only once the move was on the disk: Windows has no
    // folder to flush, the step is kept so that every write has the same steps.
    if (auto ready = step(WriteStep::sync_folder); !ready)
        return ready;
    return {};
}

} // namespace orvane
