#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "core/c_handle.hpp"
#include "core/error.hpp"
#include "core/shell_config.hpp"
#include "http/cookie_jar.hpp"
#include "http/request_plan.hpp"
#include "http/response_stream.hpp"
#include "http/tls_trust.hpp"

namespace orvane::http {

// One request on the network and the response it gets, as libcurl carries them out.
// Created on any thread; once handed to the engine only the engine's thread touches the
// libcurl handle. The response arrives through stream().
class Transfer {
  public:
    static Result<std::shared_ptr<Transfer>> create(NetworkRequest request, const TlsTrust& trust,
                                                    HttpLimits limits, std::shared_ptr<CookieJar> jar);
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const std::shared_ptr<ResponseStream>& stream() const { return stream_; }
    // Whether a response of this transfer (a redirect's included) set a cookie. Any thread.
    bool set_cookies() const { return set_cookies_.load(); }

  private:
    friend class TransferEngine;
    Transfer(NetworkRequest request, HttpLimits limits, std::shared_ptr<CookieJar> jar);
    Result<void> configure(const TlsTrust& trust);
    // The page's text for a failed transfer: says which limit ended it, if one did.
    std::string failure_message(CURLcode code) const;

    // libcurl callbacks; engine thread.
    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* self);
    // Whether the transfer goes on: false refuses a redirect that leaves the scope.
    bool header_line(std::string_view line);
    bool redirect_allowed(const HeaderList& headers);
    HeaderList received_headers() const;
    void publish_head();
    void complete(CURLcode code);

    NetworkRequest request_; // holds the body libcurl sends from
    HttpLimits limits_;
    std::shared_ptr<CookieJar> jar_;
    std::shared_ptr<ResponseStream> stream_ = std::make_shared<ResponseStream>();
    CHandle<curl_slist, curl_slist_free_all> header_lines_;
    CHandle<CURL, curl_easy_cleanup> easy_; // goes before the header lines it sends
    std::array<char, CURL_ERROR_SIZE> error_{};
    std::atomic<bool> set_cookies_{false};
    // Engine thread only.
    ResponseHead receiving_; // the response whose headers are arriving
    bool head_published_ = false;
    bool aborted_ = false;
    std::string refused_redirect_; // the address of a redirect that left the scope
};

// Runs every transfer of the HTTP client on one thread of its own with a libcurl multi
// handle, so that a response's body keeps arriving after send has answered and no
// transfer blocks the main loop or holds a worker while nobody waits for it.
class TransferEngine : public std::enable_shared_from_this<TransferEngine> {
  public:
    static Result<std::shared_ptr<TransferEngine>> start();
    // Stops the thread unless stop() did.
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Any thread. Commands take effect in the order they were given.
    void run(std::shared_ptr<Transfer> transfer);
    // Stops the transfer; a response that has not ended fails with `reason`.
    void abort(std::shared_ptr<Transfer> transfer, std::string reason);
    // Stops the thread without waiting for the network: transfers still running, and any
    // given later, fail with "the HTTP client has stopped". Not from the engine's thread.
    void stop();

  private:
    enum class Action { run, abort, resume };
    struct Command {
        Action action;
        std::shared_ptr<Transfer> transfer;
        std::string reason;
    };

    TransferEngine() = default;
    void give(Command command);
    void loop(std::stop_token stop);
    void apply(Command& command);
    void collect_finished();
    void remove(Transfer& transfer);

    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopped_ = false; // the thread takes no more commands
    // Engine thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;
    CHandle<CURLM, curl_multi_cleanup> multi_; // goes before the transfers that were in it
    std::jthread thread_;
};

} // namespace orvane::http
