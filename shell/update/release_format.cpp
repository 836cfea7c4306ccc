#include "update/release_format.hpp"

#include <algorithm>
#include <cstdint>

#include "update/zip_program.hpp"

namespace orvane::update {

namespace {

constexpr std::string_view invalid_format = "invalid updater binary format";
// No program of ours comes near this; it bounds what a hostile archive can make us hold.
constexpr std::size_t max_program_size = std::size_t{512} * 1024 * 1024;

// The fields read here, as the ELF format defines them (the same on every host, so that the
// Linux formats are recognised wherever the update layer is built).
constexpr std::uint16_t elf_executable = 2;        // ET_EXEC
constexpr std::uint16_t elf_shared_object = 3;     // ET_DYN, which a position-independent executable is
#if defined(__x86_64__)
constexpr std::uint16_t native_machine = 62;       // EM_X86_64
#elif defined(__aarch64__)
constexpr std::uint16_t native_machine = 183;      // EM_AARCH64
#else
#error "the updater knows the ELF machine of x86-64 and AArch64 only"
#endif

// The fields of a PE image (Microsoft's PE format).
constexpr std::uint16_t pe_machine_i386 = 0x014c;
constexpr std::uint16_t pe_machine_amd64 = 0x8664;
constexpr std::uint16_t pe_executable_image = 0x0002; // IMAGE_FILE_EXECUTABLE_IMAGE
constexpr std::uint16_t pe_dll = 0x2000;              // IMAGE_FILE_DLL

// Little-endian integers at an offset; zero where the bytes end before them.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width)
{
    if (at > bytes.size() || bytes.size() - at < width)
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t u16_at(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(little_endian(bytes, at, 2));
}

std::uint32_t u32_at(std::string_view bytes, std::size_t at)
{
    return little_endian(bytes, at, 4);
}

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

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() &&
           std::ranges::equal(name.substr(name.size() - suffix.size()), suffix, [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

Result<RecognisedRelease> recognise_linux_release(std::string_view bytes, std::string_view program_name)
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

Result<RecognisedRelease> recognise_windows_release(std::string_view bytes)
{
    if (is_windows_executable(bytes))
        return RecognisedRelease{ReleaseKind::nsis_installer, std::string(bytes)};
    if (is_windows_installer_package(bytes))
        return RecognisedRelease{ReleaseKind::msi_package, std::string(bytes)};
    if (!looks_like_zip(bytes))
        return refused();
    auto installer = read_file_from_zip(
        bytes,
        [](std::string_view name) { return ends_with_ignoring_case(name, ".exe") || ends_with_ignoring_case(name, ".msi"); },
        "installer", "the ZIP archive holds no installer (a file whose name ends in .exe or .msi)", max_program_size);
    if (!installer)
        return refused(installer.error().message);
    if (ends_with_ignoring_case(installer->name, ".exe")) {
        if (!is_windows_executable(installer->contents))
            return refused("the file \"" + installer->name + "\" in the ZIP archive is no Windows program");
        return RecognisedRelease{ReleaseKind::nsis_installer, std::move(installer->contents)};
    }
    if (!is_windows_installer_package(installer->contents))
        return refused("the file \"" + installer->name + "\" in the ZIP archive is no Windows Installer package");
    return RecognisedRelease{ReleaseKind::msi_package, std::move(installer->contents)};
}

} // namespace

bool is_native_executable(std::string_view bytes)
{
    constexpr std::size_t header_size = 64; // Elf64_Ehdr
    if (bytes.size() < header_size || !bytes.starts_with("\x7f" "ELF"))
        return false;
    const bool sixty_four_bit = bytes[4] == 2; // ELFCLASS64
    const bool little_endian_data = bytes[5] == 1; // ELFDATA2LSB
    const auto type = u16_at(bytes, 16);
    return sixty_four_bit && little_endian_data && u16_at(bytes, 18) == native_machine &&
           (type == elf_executable || type == elf_shared_object);
}

bool is_windows_executable(std::string_view bytes)
{
    // The DOS header's "MZ" and, at the offset in its last field, the PE signature and the
    // COFF file header: machine at +4, characteristics at +22.
    if (!bytes.starts_with("MZ"))
        return false;
    const std::size_t pe = u32_at(bytes, 0x3c);
    if (pe < 0x40 || pe > bytes.size() || bytes.size() - pe < 24 ||
        bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return false;
    const auto machine = u16_at(bytes, pe + 4);
    const auto characteristics = u16_at(bytes, pe + 22);
    return (machine == pe_machine_i386 || machine == pe_machine_amd64) && (characteristics & pe_executable_image) &&
           !(characteristics & pe_dll);
}

bool is_windows_installer_package(std::string_view bytes)
{
    // A compound file (Microsoft's compound file binary format): the signature, the sector
    // size as a power of two at 0x1e (512 or 4096 bytes) and the first directory sector at
    // 0x30. The directory's first entry is the root storage, whose class id (at 0x50 in the
    // entry) marks a Windows Installer package: {000C1084-0000-0000-C000-000000000046}.
    constexpr std::string_view signature("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
    constexpr std::string_view package_class("\x84\x10\x0c\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16);
    if (!bytes.starts_with(signature))
        return false;
    const auto shift = u16_at(bytes, 0x1e);
    if (shift != 9 && shift != 12)
        return false;
    const std::size_t sector_size = std::size_t{1} << shift;
    const std::uint64_t directory = (std::uint64_t{u32_at(bytes, 0x30)} + 1) * sector_size;
    constexpr std::size_t entry_type = 0x42, entry_class = 0x50;
    if (directory > bytes.size() || bytes.size() - directory < entry_class + package_class.size())
        return false;
    const auto root = bytes.substr(static_cast<std::size_t>(directory));
    return root[entry_type] == 5 && root.substr(entry_class, package_class.size()) == package_class;
}

Result<RecognisedRelease> recognise_release(std::string_view bytes, std::string_view target,
                                            std::string_view program_name)
{
    if (target == "linux")
        return recognise_linux_release(bytes, program_name);
    if (target == "windows")
        return recognise_windows_release(bytes);
    return refused("no release format is known for the target \"" + std::string(target) + "\"");
}

} // namespace orvane::update
