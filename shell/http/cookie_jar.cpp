#include "http/cookie_jar.hpp"

#include <charconv>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

#include "core/atomic_file.hpp"
#include "core/c_handle.hpp"
#include "core/log.hpp"
#include "core/path_text.hpp"

namespace orvane::http {

namespace {

using EasyHandle = CHandle<CURL, curl_easy_cleanup>;

// A Netscape cookie line: domain, subdomains, path, secure, expiry, name, value, separated
// by tabs. An expiry of 0 marks a session cookie.
bool has_expired(std::string_view line, std::time_t now)
{
    // Skipping four tabs leaves the expiry in front, and from_chars stops at the tab after it.
    // With now at 200, an expiry of 100 has passed, while 200 and 0 have not. A line with too few
    // fields or no number there counts as not expired, so it is kept.
    for (int field = 0; field < 4; ++field) {
        auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            return false;
        line.remove_prefix(tab + 1);
    }
    long long expiry = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), expiry);
    return error == std::errc() && expiry != 0 && expiry < now;
}

} // namespace

CookieJar::CookieJar(std::filesystem::path file) : file_(std::move(file)) {}

Result<std::shared_ptr<CookieJar>> CookieJar::open(std::filesystem::path file)
{
    std::shared_ptr<CookieJar> jar(new CookieJar(std::move(file)));
    jar->share_.reset(curl_share_init());
    if (!jar->share_)
        return fail(ErrorKind::internal, "cannot create the cookie store");
    curl_share_setopt(jar->share_.get(), CURLSHOPT_LOCKFUNC, &CookieJar::lock);
    curl_share_setopt(jar->share_.get(), CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
    curl_share_setopt(jar->share_.get(), CURLSHOPT_USERDATA, jar.get());
    if (auto code = curl_share_setopt(jar->share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        code != CURLSHE_OK)
        return fail(ErrorKind::internal, std::string("cannot share cookies: ") + curl_share_strerror(code));
    jar->load();
    return jar;
}

void CookieJar::lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    // One lock per kind of shared data. The access mode is ignored, so readers exclude each other
    // too.
    static_cast<CookieJar*>(self)->locks_.at(static_cast<std::size_t>(data)).lock();
}

void CookieJar::unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<CookieJar*>(self)->locks_.at(static_cast<std::size_t>(data)).unlock();
}

void CookieJar::load()
{
    // The file is read here and handed to libcurl line by line, not by its name: how libcurl
    // reads a file name on Windows (UTF-8 or the ANSI code page) depends on how it was built.
    std::ifstream file(file_, std::ios::binary);
    if (!file)
        return; // none yet, or unreadable: the store starts empty
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        log::warn("cookies of {} not read: out of memory", path_to_utf8(file_));
        return;
    }
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_.get());
    // libcurl takes each line of the Netscape format, "#HttpOnly_" ones too, and skips comments.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (auto code = curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str()); code != CURLE_OK) {
            log::warn("cookies of {} not read: {}", path_to_utf8(file_), curl_easy_strerror(code));
            return;
        }
    }
}

Result<void> CookieJar::save()
{
    EasyHandle easy(curl_easy_init());
    if (!easy)
        return fail(ErrorKind::internal, "out of memory");
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_.get());
    curl_slist* cookies = nullptr;
    if (auto code = curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &cookies); code != CURLE_OK)
        return fail(ErrorKind::internal, std::string("cannot list cookies: ") + curl_easy_strerror(code));
    CHandle<curl_slist, curl_slist_free_all> owned(cookies);

    std::string contents = "# Netscape HTTP Cookie File\n";
    const std::time_t now = std::time(nullptr);
    for (auto* line = cookies; line; line = line->next) {
        if (has_expired(line->data, now))
            continue;
        contents += line->data;
        contents += '\n';
    }
    std::lock_guard lock(save_mutex_);
    return write_file_atomically(file_, contents);
}

} // namespace orvane::http
