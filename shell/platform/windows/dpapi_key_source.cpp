/*
 * Loads the settings key from its sealed file, or draws and stores a new one. Both public methods
 * take the lock, find the file through key_file() and read it with read_key(), which tells "no
 * file" (an empty optional) from "unusable file" (an error). Only the first lets load_or_create()
 * go on to draw random bytes, seal them, write the file and return the key.
 */
#include "platform/windows/dpapi_key_source.hpp"

#include <windows.h>
#include <bcrypt.h>
#include <dpapi.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_error.hpp"
#include "platform/windows/win32_handle.hpp"

namespace orvane::windows {

namespace {

// Bound into the seal: a blob of another program of this user does not open as ours.
constexpr char entropy_text[] = "com.tarnwell.quickactions: settings protection key";
// A label stored in the blob. Opening does not compare it, so unlike the entropy it can change
// without locking out existing files.
constexpr wchar_t description[] = L"Tarnwell Orvane settings protection key";

// A sealed 32-byte key is a few hundred bytes; anything far larger is not one of ours.
constexpr std::uintmax_t largest_key_file = 64 * 1024;

// DATA_BLOB has no const form; the cast is for inputs, which DPAPI only reads. The size must fit
// in 32 bits.
DATA_BLOB blob_of(const void* data, std::size_t size)
{
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

// Leaves out the terminating zero. Sealing and opening must pass exactly the same bytes, or
// existing files no longer open.
DATA_BLOB entropy()
{
    return blob_of(entropy_text, sizeof(entropy_text) - 1);
}

// DPAPI's output, wiped before it is freed when it held the key.
struct OwnedBlob {
    DATA_BLOB blob{};
    bool secret = false;
    ~OwnedBlob()
    {
        // Null when the call failed or never ran: then there is nothing to free.
        if (blob.pbData) {
            if (secret)
                SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

} // namespace

Result<std::string> protect_for_this_user(std::string_view bytes)
{
    DATA_BLOB plain = blob_of(bytes.data(), bytes.size());
    DATA_BLOB extra = entropy();
    OwnedBlob sealed;
    // UI_FORBIDDEN makes the call fail where it would otherwise prompt the user.
    if (!CryptProtectData(&plain, description, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob))
        return fail(ErrorKind::platform,
                    "Windows cannot seal the settings key for this user: " + system_error_text(GetLastError()));
    return std::string(reinterpret_cast<const char*>(sealed.blob.pbData), sealed.blob.cbData);
}

Result<ProtectionKey> unprotect_for_this_user(std::string_view sealed)
{
    DATA_BLOB input = blob_of(sealed.data(), sealed.size());
    DATA_BLOB extra = entropy();
    OwnedBlob plain;
    // Set before the call, so that the plain bytes are wiped on each way out, the wrong-size error
    // included.
    plain.secret = true;
    if (!CryptUnprotectData(&input, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        return fail(ErrorKind::denied, "it does not open for this Windows user (sealed for another account, "
                                       "or damaged): " +
                                           system_error_text(GetLastError()));
    ProtectionKey key{};
    // The copy below reads exactly key.size() bytes, so a shorter blob must not reach it.
    if (plain.blob.cbData != key.size())
        return fail(ErrorKind::invalid_argument, "it holds " + std::to_string(plain.blob.cbData) +
                                                     " bytes instead of a key of " + std::to_string(key.size()));
    std::copy_n(plain.blob.pbData, key.size(), key.begin());
    return key;
}

// Keeps a pointer only: the folders must outlive this object. A null folders_ marks the other
// constructor's fixed path.
DpapiKeySource::DpapiKeySource(const UserFolders& folders) : folders_(&folders) {}

DpapiKeySource::DpapiKeySource(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

Result<std::filesystem::path> DpapiKeySource::key_file() const
{
    if (!folders_)
        return key_file_;
    auto folder = folders_->folder(UserFolder::data);
    if (!folder)
        return std::unexpected(folder.error());
    return *folder / key_file_name;
}

// Only a missing file means "no key yet": a file that is there but cannot be read or opened
// is an error, so that nothing ever replaces it.
Result<std::optional<ProtectionKey>> DpapiKeySource::read_key(const std::filesystem::path& file) const
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    // A missing file may also set the error code; it is let through here and becomes the empty
    // result below.
    if (error && error != std::errc::no_such_file_or_directory)
        return fail(ErrorKind::io, "cannot look at the settings key " + utf8_path(file) + ": " + error.message());
    if (!std::filesystem::exists(status))
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return fail(ErrorKind::io, "cannot read the settings key " + utf8_path(file) + ": " + error.message());
    // Checked before the contents are read into memory: 65536 bytes still pass, 65537 do not.
    if (size > largest_key_file)
        return fail(ErrorKind::invalid_argument,
                    "the settings key " + utf8_path(file) + " is refused and kept as it is: it is no sealed key");
    std::ifstream stream(file, std::ios::binary);
    std::string sealed((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without end-of-file, and is
    // reported here instead of as an empty blob.
    if (!stream && !stream.eof())
        return fail(ErrorKind::io, "cannot read the settings key " + utf8_path(file));
    auto key = unprotect_for_this_user(sealed);
    if (!key)
        return fail(key.error().kind,
                    "the settings key " + utf8_path(file) + " is refused and kept as it is: " + key.error().message);
    return *key;
}

Result<std::optional<ProtectionKey>> DpapiKeySource::look_up()
{
    const std::lock_guard lock(mutex_);
    auto file = key_file();
    if (!file)
        return std::unexpected(file.error());
    return read_key(*file);
}

Result<ProtectionKey> DpapiKeySource::load_or_create()
{
    // Held from the read to the write, so that two threads cannot both find no file and make
    // different keys. look_up() cannot be called from here: it locks the same mutex, which is not
    // recursive.
    const std::lock_guard lock(mutex_);
    auto file = key_file();
    if (!file)
        return std::unexpected(file.error());
    auto stored = read_key(*file);
    if (!stored)
        return std::unexpected(stored.error());
    // The first star opens the Result, the second the optional.
    if (*stored)
        return **stored;

    ProtectionKey key{};
    // Without an algorithm handle the call needs this flag to choose the generator.
    const NTSTATUS drawn = BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                           BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(drawn))
        return fail(ErrorKind::platform, "Windows gives no random bytes for the settings key: " +
                                             system_error_text(static_cast<DWORD>(drawn)));
    auto sealed = protect_for_this_user(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    if (!sealed) {
        SecureZeroMemory(key.data(), key.size());
        return std::unexpected(sealed.error());
    }
    // The key is handed out only once it is on disk: settings protected with a key that was not
    // kept could not be opened in the next run.
    if (auto written = write_file_atomically(*file, *sealed); !written) {
        SecureZeroMemory(key.data(), key.size());
        return fail(written.error().kind, "cannot keep the settings key: " + written.error().message);
    }
    log::info("created the settings protection key in {}", utf8_path(*file));
    return key;
}

} // namespace orvane::windows
