#pragma once

// The first bytes of Windows release formats, as the updater recognises them, built by hand
// so that the tests need no Windows tools.

#include <cstdint>
#include <cstring>
#include <string>

namespace orvane::testing {

// The start of a PE image: the DOS header pointing at the PE signature and the COFF header,
// with the machine and characteristics given, and some of the image after it.
inline std::string windows_image(std::uint16_t machine, std::uint16_t characteristics)
{
    std::string image(512, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = static_cast<char>(0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    std::memcpy(image.data() + 0x84, &machine, 2);
    std::memcpy(image.data() + 0x80 + 22, &characteristics, 2);
    return image;
}

// A compound file with sectors of 2^shift bytes whose root storage has the given class id.
inline std::string compound_file(const std::string& root_class, std::uint16_t shift = 9)
{
    const std::size_t sector = std::size_t{1} << shift;
    std::string file(sector * 3, '\0');
    file.replace(0, 8, std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
    std::memcpy(file.data() + 0x1e, &shift, 2);
    const std::uint32_t directory_sector = 1;
    std::memcpy(file.data() + 0x30, &directory_sector, 4);
    const std::size_t root = (directory_sector + 1) * sector;
    file.replace(root, 8, std::string("R\0o\0o\0t\0", 8));
    file[root + 0x42] = 5; // the root storage
    file.replace(root + 0x50, root_class.size(), root_class);
    return file;
}

inline const std::string msi_class("\x84\x10\x0c\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16);
// A Word document's root class, {00020906-0000-0000-C000-000000000046}.
inline const std::string word_class("\x06\x09\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16);

} // namespace orvane::testing
