/*
 * Decides from the ELF header alone whether bytes are a 64-bit little-endian program for the
 * processor this code is compiled for.
 */
#include <elf.h>

#include <cstring>

#include "update/release_format.hpp"

namespace orvane::update {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half native_machine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half native_machine = EM_AARCH64;
#else
#error "the updater knows the ELF machine of x86-64 and AArch64 only"
#endif

} // namespace

bool is_native_executable(std::string_view bytes)
{
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header)
        return false;
    // Copied out because a string_view promises no alignment for a header struct.
    std::memcpy(&header, bytes.data(), sizeof header);
    // ET_DYN counts too, as position-independent executables carry that type.
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_machine == native_machine &&
           (header.e_type == ET_EXEC || header.e_type == ET_DYN);
}

} // namespace orvane::update
