/*
 * Feeds byte strings to recognise_release and checks the kind and contents it reports, or the
 * start of its refusal message. The helpers at the top build the inputs: a real executable of the
 * machine, patched ELF headers, ZIP archives written by libzip, and hand-made ar archives, next to
 * the PE images and compound files from the test support code. Four table-driven tests then pair
 * accepted and refused inputs for the Linux and the Windows target. The tables are built before
 * their loops run, so an exception in a helper ends the whole test rather than one case.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.hpp"
#include "support/windows_images.hpp"
#include "update/release_format.hpp"

namespace orvane::update {
namespace {

using testing::compound_file;
using testing::msi_class;
using testing::windows_image;
using testing::word_class;

// Serves both as the name recognise_release looks for and as the entry name in the test archives.
// The refusal texts below spell it out literally, so they must change with it.
const std::string program_name = "tarnwell-orvane";

// Turns a file that cannot be read into an exception, which ends the test at once instead of
// letting an empty input pass as a refused release.
std::string read_file(const std::string& path)
{
    auto text = testing::read_text(path);
    if (!text)
        throw std::runtime_error("cannot read " + path);
    return *text;
}

// A real executable of this machine.
std::string native_program()
{
    return read_file("/bin/true");
}

// Lets a case spoil one header field and leave the rest of a working executable as it was. The
// program must hold at least sizeof(Elf64_Ehdr), 64 bytes, because both copies take that length
// unchecked.
std::string with_elf_header(std::string program, const std::function<void(Elf64_Ehdr&)>& change)
{
    Elf64_Ehdr header;
    // Copied out and back, since a char buffer may not be read through an Elf64_Ehdr pointer:
    // alignment and aliasing rules forbid it.
    std::memcpy(&header, program.data(), sizeof header);
    change(header);
    std::memcpy(program.data(), &header, sizeof header);
    return program;
}

// A ZIP archive made by libzip, holding the given entries, compressed or stored as they are.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries, bool stored = false)
{
    testing::TempFolder folder;
    const auto path = folder / "release.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create a ZIP archive");
    for (const auto& [name, contents] : entries) {
        // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close.
        // The binding is a reference for that reason: a copy local to the loop would be gone by
        // then.
        zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
        // A missing source becomes -1, the same value zip_file_add returns on failure, so one
        // check below covers both.
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0 ||
            (stored && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0))
            throw std::runtime_error("cannot add to a ZIP archive");
    }
    // The archive is compressed and written to disk here, so an unreadable source shows up at this
    // call and not when it was added. The file may be read back only after it.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write a ZIP archive");
    return read_file(path);
}

// The archive with one byte of the stored program changed, so that only its checksum tells.
std::string with_program_byte_changed(std::string archive, const std::string& program)
{
    // Looks for 64 bytes taken from offset 1024 of the program. They turn up unaltered only in a
    // stored entry, not in a deflated one, so the archive must come from zip_of with stored set. A
    // program shorter than 1024 bytes makes substr throw.
    const auto at = archive.find(program.substr(1024, 64));
    if (at == std::string::npos)
        throw std::runtime_error("the program is not stored as it is");
    // Flipping one bit keeps every length and offset of the archive valid, so the entry still
    // opens and the damage appears only when its CRC-32 is compared.
    archive[at] ^= 0x01;
    return archive;
}

// Fields of an ar header have fixed widths and are filled with spaces. A longer field would be cut
// to the width without notice.
std::string padded(std::string field, std::size_t width)
{
    field.resize(width, ' ');
    return field;
}

// An ar archive with one member of four bytes, in GNU ar's form.
std::string ar_archive_with_first_member(const std::string& name)
{
    // The widths 16, 12, 6, 6, 8 and 10 plus the two closing bytes give the 60-byte header. GNU ar
    // ends a name with a slash, so "debian-binary/" takes 14 bytes and two spaces follow. The size
    // field says 4, which is the length of "2.0\n" below.
    const std::string header = padded(name + "/", 16) + padded("0", 12) + padded("0", 6) + padded("0", 6) +
                               padded("100644", 8) + padded("4", 10) + "`\n";
    return "!<arch>\n" + header + "2.0\n";
}

// Machine and characteristics values of the PE/COFF file header, passed to windows_image. An image
// carrying the dll bit still carries executable_image, so the two have to be tested separately.
constexpr std::uint16_t amd64 = 0x8664, i386 = 0x014c, arm64 = 0xaa64;
constexpr std::uint16_t executable_image = 0x0002, dll = 0x2000;

// For an archive the expected contents are the extracted program, while a bare program or a Debian
// package comes back byte for byte. The entry in "bin/" shows that only the last part of an
// entry's path has to match.
TEST(ReleaseFormat, RecognisesTheProgramAZipHoldingItAndADebianPackage)
{
    const std::string program = native_program();
    const std::string zipped = zip_of({{"README", "read me"}, {"bin/" + program_name, program}});
    const std::string package = read_file(std::string(ORVANE_UPDATE_FIXTURES) + "/package.deb");
    struct Case {
        const char* name;
        std::string bytes;
        ReleaseKind kind;
        std::string contents;
    };
    const Case cases[] = {
        {"an executable of this machine", program, ReleaseKind::program, program},
        {"a ZIP holding the program in a folder", zipped, ReleaseKind::program, program},
        {"a ZIP holding only the program", zip_of({{program_name, program}}), ReleaseKind::program, program},
        {"a Debian package", package, ReleaseKind::debian_package, package},
        {"an ar archive with debian-binary first", ar_archive_with_first_member("debian-binary"),
         ReleaseKind::debian_package, ar_archive_with_first_member("debian-binary")},
    };
    for (const auto& c : cases) {
        auto release = recognise_release(c.bytes, "linux", program_name);
        // Ends the test at the first refused case, because the lines below reach into the result.
        ASSERT_TRUE(release) << c.name << ": " << release.error().message;
        EXPECT_EQ(release->kind, c.kind) << c.name;
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binaries when they differ.
        EXPECT_TRUE(release->bytes == c.contents) << c.name;
    }
}

TEST(ReleaseFormat, RefusesEverythingElse)
{
    const std::string program = native_program();
    const std::string zipped = zip_of({{program_name, program}});
    struct Case {
        const char* name;
        std::string bytes;
        std::string refusal;
    };
    const std::string invalid = "invalid updater binary format";
    // Cases that expect only the general text pass with any longer message that begins with it;
    // the ZIP cases pin the reason too. The truncated archive still starts like a ZIP but has lost
    // the central directory at its end, so it is refused as unreadable and not as an unknown
    // format.
    const Case cases[] = {
        {"nothing", "", invalid},
        {"text", "#!/bin/sh\necho hello\n", invalid},
        {"a Windows executable", "MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0" + std::string(64, '\0'), invalid},
        {"an executable of another machine",
         with_elf_header(program, [](Elf64_Ehdr& header) { header.e_machine = EM_AARCH64; }), invalid},
        {"an object file", with_elf_header(program, [](Elf64_Ehdr& header) { header.e_type = ET_REL; }), invalid},
        {"an ELF header alone", program.substr(0, 16), invalid},
        {"another ar archive", ar_archive_with_first_member("lib.o"), invalid},
        {"a ZIP without the program", zip_of({{"other-program", program}}),
         invalid + ": the ZIP archive holds no file named \"tarnwell-orvane\""},
        {"a ZIP whose program is text", zip_of({{program_name, "#!/bin/sh\n"}}),
         invalid + ": the file \"tarnwell-orvane\" in the ZIP archive is no executable for this machine"},
        {"a ZIP whose program fails its checksum",
         with_program_byte_changed(zip_of({{program_name, program}}, true), program),
         invalid + ": the program in the ZIP archive cannot be read whole"},
        {"a truncated ZIP", zipped.substr(0, zipped.size() / 2), invalid + ": the ZIP archive cannot be read"},
    };
    for (const auto& c : cases) {
        auto release = recognise_release(c.bytes, "linux", program_name);
        // The error may be read only from a refusal, which is why !release is tested first. An
        // accepted input fails the case and prints "accepted".
        EXPECT_TRUE(!release && release.error().message.starts_with(c.refusal))
            << c.name << ": " << (release ? "accepted" : release.error().message);
    }
}

TEST(ReleaseFormat, RecognisesAWindowsInstallerAPackageAndAZipHoldingOne)
{
    const std::string installer = windows_image(amd64, executable_image | 0x0100);
    const std::string installer_32 = windows_image(i386, executable_image | 0x0100);
    const std::string package = compound_file(msi_class);
    struct Case {
        const char* name;
        std::string bytes;
        ReleaseKind kind;
        std::string contents;
    };
    // In a ZIP the installer is found by its extension, whatever its case and folder:
    // "setup/Orvane-Setup.EXE" counts, and README.txt is passed over. The argument 12 is the
    // sector size as a power of two, 1 << 12 = 4096.
    const Case cases[] = {
        {"an x86-64 program", installer, ReleaseKind::nsis_installer, installer},
        {"an x86 program, as NSIS builds it", installer_32, ReleaseKind::nsis_installer, installer_32},
        {"a package with sectors of 512 bytes", package, ReleaseKind::msi_package, package},
        {"a package with sectors of 4096 bytes", compound_file(msi_class, 12), ReleaseKind::msi_package,
         compound_file(msi_class, 12)},
        {"a ZIP holding the installer in a folder",
         zip_of({{"README.txt", "read me"}, {"setup/Orvane-Setup.EXE", installer_32}}), ReleaseKind::nsis_installer,
         installer_32},
        {"a ZIP holding a package", zip_of({{"tarnwell-orvane.msi", package}}), ReleaseKind::msi_package, package},
    };
    for (const auto& c : cases) {
        auto release = recognise_release(c.bytes, "windows", program_name);
        ASSERT_TRUE(release) << c.name << ": " << release.error().message;
        EXPECT_EQ(release->kind, c.kind) << c.name;
        EXPECT_TRUE(release->bytes == c.contents) << c.name;
    }
}

TEST(ReleaseFormat, RefusesOnWindowsWhatIsNoWindowsInstaller)
{
    const std::string program = native_program();
    const std::string installer = windows_image(amd64, executable_image);
    const std::string zipped = zip_of({{"setup.exe", installer}});
    struct Case {
        const char* name;
        std::string bytes;
        std::string target;
        std::string refusal;
    };
    const std::string invalid = "invalid updater binary format";
    // Each image differs from an accepted one in a single respect, such as the dll bit, the
    // missing executable bit or the machine. In a ZIP the extension picks the check, so a genuine
    // installer named "setup.msi" is refused as a package. The last two rows vary the target: a
    // format valid on Windows is unknown on Linux, and a target without formats gets its own
    // message.
    const Case cases[] = {
        {"nothing", "", "windows", invalid},
        {"a Linux program", program, "windows", invalid},
        {"a Debian package", ar_archive_with_first_member("debian-binary"), "windows", invalid},
        {"a ZIP holding the Linux program", zip_of({{program_name, program}}), "windows",
         invalid + ": the ZIP archive holds no installer"},
        {"a DLL", windows_image(amd64, executable_image | dll), "windows", invalid},
        {"an object file", windows_image(amd64, 0), "windows", invalid},
        {"a program of another machine", windows_image(arm64, executable_image), "windows", invalid},
        {"a DOS program without a PE header", "MZ" + std::string(510, '\0'), "windows", invalid},
        {"a PE header beyond the end", installer.substr(0, 0x90), "windows", invalid},
        {"a Word document", compound_file(word_class), "windows", invalid},
        {"a compound file cut before its directory", compound_file(msi_class).substr(0, 1024), "windows", invalid},
        {"a ZIP whose installer is text", zip_of({{"setup.exe", "@echo off"}}), "windows",
         invalid + ": the file \"setup.exe\" in the ZIP archive is no Windows program"},
        {"a ZIP whose package is no package", zip_of({{"setup.msi", installer}}), "windows",
         invalid + ": the file \"setup.msi\" in the ZIP archive is no Windows Installer package"},
        {"a truncated ZIP", zipped.substr(0, zipped.size() / 2), "windows", invalid + ": the ZIP archive cannot be read"},
        {"a Windows installer on Linux", installer, "linux", invalid},
        {"a release for a system without formats", program, "macos",
         invalid + ": no release format is known for the target \"macos\""},
    };
    for (const auto& c : cases) {
        auto release = recognise_release(c.bytes, c.target, program_name);
        EXPECT_TRUE(!release && release.error().message.starts_with(c.refusal))
            << c.name << ": " << (release ? "accepted" : release.error().message);
    }
}

} // namespace
} // namespace orvane::update
