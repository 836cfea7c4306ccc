#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace orvane::bridge {

// Lets only the program's current top-level document use the bridge.
//
// WebKit's script messages carry no frame and no origin, so the shell cannot ask who sent
// one. Instead, each committed document gets a random secret that only the page's own
// bridge learns: the bridge asks for it once at document start ("introduce"), before any
// script of the page or any frame in it exists, and keeps it in a closure; every call then
// carries it. Only the first request after a commit is answered, so a frame, a foreign page
// or a document that has been replaced never learns the current secret, and its calls are
// refused before anything runs.
//
// Main loop only. The secret is never logged.
class DocumentGate {
public:
    // `origin` is that of the program's own documents, e.g. "tarnwell://localhost". Fails
    // when the system's random source cannot be used.
    static Result<DocumentGate> create(std::string origin);
    DocumentGate(const DocumentGate&) = delete;
    DocumentGate& operator=(const DocumentGate&) = delete;
    DocumentGate(DocumentGate&& other) noexcept = default;
    DocumentGate& operator=(DocumentGate&& other) noexcept = default;
    ~DocumentGate();

    // A new document committed in the view: a fresh secret that nobody holds yet.
    void renew();

    // The secret for the document at `document_url`: given once per document, and only to
    // one of the program's own documents.
    Result<std::string> introduce(std::string_view document_url);

    // Whether a call that carries `secret` comes from the introduced document. Takes the
    // same time whatever the secret's content.
    Result<void> admit(std::string_view secret) const;

private:
    static constexpr std::size_t secret_bytes = 32;

    explicit DocumentGate(std::string origin);

    std::string origin_;
    // Hexadecimal, without a terminating zero byte.
    std::array<char, secret_bytes * 2> secret_{};
    bool introduced_ = false;
};

} // namespace orvane::bridge
