/*
 * Turns two environment settings into one certificate and the hosts it is accepted for.
 * trusted_certificate_from_environment reads the file under a size limit and hands its text to
 * parse_trusted_certificate, which cuts out the first PEM block and has checked_hosts test each
 * entry of the host list. The first step that fails returns its error and the later ones do not
 * run. The text between the PEM markers is not decoded here.
 */
#include "core/trusted_certificate.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ranges>

namespace orvane {

namespace {

constexpr std::string_view begin_marker = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view end_marker = "-----END CERTIFICATE-----";
constexpr std::string_view default_hosts = "localhost";
// A certificate chain is a few kilobytes; anything far larger is not one.
constexpr std::streamsize largest_file = 256 * 1024;

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    // Blank text has to leave here, because the length computed below needs a first and a last
    // character that exist.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Upper case is missing on purpose: checked_host lowers the text before it asks.
bool is_host_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A host name or an IPv4 address; a port, a scheme, a path or a wildcard is refused, since
// the web view compares the bare host.
Result<std::string> checked_host(std::string_view text)
{
    std::string host(trimmed(text));
    std::ranges::transform(host, host.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // 253 characters is the longest host name DNS can express in text. The dot tests refuse empty
    // labels, as in ".a", "a." or "a..b", and "localhost:8443" fails on its colon.
    const bool usable = !host.empty() && host.size() <= 253 && std::ranges::all_of(host, is_host_character) &&
                        host.front() != '.' && host.back() != '.' && host.find("..") == std::string::npos;
    if (!usable)
        return fail(ErrorKind::invalid_argument, "\"" + std::string(trimmed(text)) +
                                                     "\" is not a host name (no scheme, port or wildcard)");
    return host;
}

Result<std::vector<std::string>> checked_hosts(std::string_view list)
{
    // Only a list that is blank as a whole becomes the default. An empty entry within a list, such
    // as the one after the comma in "localhost,", reaches checked_host and fails the whole list.
    if (trimmed(list).empty())
        list = default_hosts;
    std::vector<std::string> hosts;
    for (auto part : list | std::views::split(',')) {
        auto host = checked_host(std::string_view(part.begin(), part.end()));
        if (!host)
            return std::unexpected(host.error());
        // Entries are compared after trimming and lowering, so "LocalHost, localhost" yields one
        // host; the order of first appearance is kept.
        if (std::ranges::find(hosts, *host) == hosts.end())
            hosts.push_back(std::move(*host));
    }
    return hosts;
}

Result<std::string> read_small_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(ErrorKind::io, "cannot read " + path);
    // One byte more than the limit is requested, so a file of exactly 262144 bytes passes while a
    // longer one fills the extra byte and is recognised without being read to its end.
    std::string text(largest_file + 1, '\0');
    in.read(text.data(), largest_file + 1);
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here; only
    // badbit means that reading failed.
    if (in.bad())
        return fail(ErrorKind::io, "cannot read " + path);
    if (in.gcount() > largest_file)
        return fail(ErrorKind::invalid_argument, path + " is too large for a certificate");
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

Result<TrustedCertificate> parse_trusted_certificate(std::string_view pem_text, std::string_view hosts)
{
    // The setting names a certificate to trust; a key has no business there, and a file that
    // holds one is most likely the wrong file.
    if (pem_text.find("PRIVATE KEY-----") != std::string_view::npos)
        return fail(ErrorKind::invalid_argument, "the file holds a private key; name the certificate alone");
    const auto begin = pem_text.find(begin_marker);
    // The end marker is searched from the begin marker onwards, so a stray one earlier in the file
    // is not paired with it. A missing begin marker makes `end` npos too, and one test covers both
    // cases.
    const auto end = begin == std::string_view::npos ? begin : pem_text.find(end_marker, begin);
    if (end == std::string_view::npos)
        return fail(ErrorKind::invalid_argument, "the file holds no PEM certificate");
    auto checked = checked_hosts(hosts);
    if (!checked)
        return std::unexpected(checked.error());
    // Text before the first block and any further certificates of a chain are dropped. The cut
    // stops right at the end marker, hence the newline added after it.
    std::string pem(pem_text.substr(begin, end + end_marker.size() - begin));
    pem += '\n';
    return TrustedCertificate{.file = {}, .pem = std::move(pem), .hosts = std::move(*checked)};
}

Result<std::optional<TrustedCertificate>> trusted_certificate_from_environment()
{
    const char* file =
        std::getenv(trusted_certificate_variable); // NOLINT(concurrency-mt-unsafe): read once at start
    // Without a certificate file the host setting is not even read, so a malformed list alone
    // causes no error.
    if (!file || !*file)
        return std::nullopt;
    const char* hosts = std::getenv(trusted_hosts_variable); // NOLINT(concurrency-mt-unsafe)
    auto text = read_small_file(file);
    if (!text)
        return std::unexpected(text.error());
    auto trusted = parse_trusted_certificate(*text, hosts ? hosts : "");
    // The parser sees only text, so the path is put in front of its message here.
    if (!trusted)
        return fail(trusted.error().kind, std::string(file) + ": " + trusted.error().message);
    trusted->file = file;
    return std::optional<TrustedCertificate>(std::move(*trusted));
}

} // namespace orvane
