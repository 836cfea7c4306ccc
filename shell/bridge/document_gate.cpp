#include "bridge/document_gate.hpp"

#include <sodium.h>

#include "bridge/bridge.hpp"

namespace orvane::bridge {

Result<DocumentGate> DocumentGate::create(std::string origin)
{
    if (sodium_init() < 0)
        return fail(ErrorKind::platform, "libsodium cannot be initialised");
    return DocumentGate(std::move(origin));
}

DocumentGate::DocumentGate(std::string origin) : origin_(std::move(origin))
{
    renew();
}

DocumentGate::~DocumentGate()
{
    sodium_memzero(secret_.data(), secret_.size());
}

void DocumentGate::renew()
{
    std::array<unsigned char, secret_bytes> random{};
    randombytes_buf(random.data(), random.size());
    // sodium_bin2hex writes a terminating zero byte, one more than the secret holds.
    std::array<char, secret_bytes * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    std::copy_n(hex.begin(), secret_.size(), secret_.begin());
    sodium_memzero(random.data(), random.size());
    sodium_memzero(hex.data(), hex.size());
    introduced_ = false;
}

Result<std::string> DocumentGate::introduce(std::string_view document_url)
{
    if (!Bridge::is_shell_document(document_url, origin_))
        return fail(ErrorKind::invalid_argument, "the bridge serves only the program's own documents");
    // A second request comes from something other than the document's own bridge, which
    // asks once before any other script runs: it gets nothing, and the document keeps its secret.
    if (introduced_)
        return fail(ErrorKind::invalid_argument, "this document's bridge has already been set up");
    introduced_ = true;
    return std::string(secret_.data(), secret_.size());
}

Result<void> DocumentGate::admit(std::string_view secret) const
{
    // The length is no secret; the content is compared in constant time.
    if (!introduced_ || secret.size() != secret_.size() ||
        sodium_memcmp(secret.data(), secret_.data(), secret_.size()) != 0)
        return fail(ErrorKind::invalid_argument, "the caller is not the program's own document");
    return {};
}

} // namespace orvane::bridge
