/*
 * Decides from the DOS and NT headers whether bytes are a 64-bit x86 Windows program that is not a
 * DLL.
 */
#include <windows.h>

#include <cstring>

#include "update/release_format.hpp"

namespace orvane::update {

namespace {

// The offset is compared first so that the subtraction cannot wrap below zero.
template <typename T>
bool read_at(std::string_view bytes, std::size_t offset, T& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof value)
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return true;
}

} // namespace

bool is_native_executable(std::string_view bytes)
{
    IMAGE_DOS_HEADER dos;
    // e_lfanew is signed; a negative value would turn into a huge offset in the cast below.
    if (!read_at(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0)
        return false;
    IMAGE_NT_HEADERS64 nt;
    if (!read_at(bytes, static_cast<std::size_t>(dos.e_lfanew), nt))
        return false;
    // DLLs carry the executable-image flag as well, so the DLL flag has to be tested separately.
    return nt.Signature == IMAGE_NT_SIGNATURE && nt.FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64 &&
           nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC &&
           (nt.FileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) != 0 &&
           (nt.FileHeader.Characteristics & IMAGE_FILE_DLL) == 0;
}

} // namespace orvane::update
