#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "core/c_handle.hpp"
#include "core/error.hpp"

namespace orvane::http {

// The one cookie store of the HTTP client, shared by every transfer through a libcurl
// share object whose cookie data is guarded by a real lock. The file is in Netscape
// cookie file format, written by libcurl's own cookie lines. Any thread.
class CookieJar {
  public:
    // Reads the file; a missing or unreadable file gives an empty store.
    static Result<std::shared_ptr<CookieJar>> open(std::filesystem::path file);
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // For CURLOPT_SHARE. The jar must outlive every handle that uses it.
    CURLSH* share() const { return share_.get(); }
    const std::filesystem::path& file() const { return file_; }

    // Writes every unexpired cookie back to the file, atomically and with mode 0600.
    Result<void> save();

  private:
    explicit CookieJar(std::filesystem::path file);
    void load();
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    std::filesystem::path file_;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_; // one per kind of shared data
    std::mutex save_mutex_;                             // one writer of the file at a time
    CHandle<CURLSH, curl_share_cleanup> share_;         // goes first: its cleanup takes the locks
};

} // namespace orvane::http
