#include "update/release_format.hpp"

#include "update/zip_program.hpp"

namespace orvane::update {

namespace {

constexpr std::string_view invalid_format = "invalid updater binary format";
// No program of ours comes near this; it bounds what a hostile archive can make us hold.
constexpr std::size_t max_program_size = std::size_t{512} * 1024 * 1024;

// An ar archive whose first member is "debian-binary" (named "debian-binary" padded with
// spaces, or with the GNU "/" terminator).
bool is_debian_package(std::string_view bytes)
{
    constexpr std::string_view ar_magic = "!<arch>\n";
    constexpr std::size_t header_size = 60;
    if (!bytes.starts_with(ar_magic) || bytes.size() < ar_magic.size() + header_size)
        return false;
    auto header = bytes.substr(ar_magic.size(), header_size);
    constexpr std::string_view member = "debian-binary";
    return header.starts_with(member) && (header[member.size()] == ' ' || header[member.size()] == '/') &&
           header.ends_with("`\n");
}

std::unexpected<Error> refused(std::string_view reason = {})
{
    std::string message(invalid_format);
    if (!reason.empty())
        message += ": " + std::string(reason);
    return fail(ErrorKind::invalid_argument, std::move(message));
}

} // namespace

Result<RecognisedRelease> recognise_release(std::string_view bytes, std::string_view program_name)
{
    if (is_native_executable(bytes))
        return RecognisedRelease{ReleaseKind::program, std::string(bytes)};
    if (is_debian_package(bytes))
        return RecognisedRelease{ReleaseKind::debian_package, std::string(bytes)};
    if (!looks_like_zip(bytes))
        return refused();
    auto program = read_program_from_zip(bytes, program_name, max_program_size);
    if (!program)
        return refused(program.error().message);
    if (!is_native_executable(*program))
        return refused("the file \"" + std::string(program_name) + "\" in the ZIP archive is no executable for this machine");
    return RecognisedRelease{ReleaseKind::program, std::move(*program)};
}

} // namespace orvane::update
