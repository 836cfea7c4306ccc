/*
 * Reads a single file out of a ZIP archive held in memory. read_file_from_zip opens the archive
 * over the caller's bytes, walks the entries in index order and extracts the first one whose last
 * path segment the predicate accepts; read_program_from_zip is the same search with an exact name.
 * The handles close the entry before the archive on every way out, and what is returned is copied
 * out of libzip's memory.
 */
#include "update/zip_program.hpp"

#include <zip.h>

#include "core/c_handle.hpp"

namespace orvane::update {

namespace {

using Archive = CHandle<zip_t, zip_discard>;
using Entry = CHandle<zip_file_t, zip_fclose>;

// Returns the bare unexpected, which converts to whichever Result the calling function returns.
std::unexpected<Error> invalid(std::string_view reason)
{
    return fail(ErrorKind::invalid_argument, std::string(reason));
}

// The archive keeps reading from `bytes` after this returns, so they must outlive it.
Result<Archive> open_archive(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    auto unreadable = [&error] {
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        return invalid("the ZIP archive cannot be read: " + message);
    };
    // The source reads the caller's bytes in place (freep 0) and the archive only reads it.
    CHandle<zip_source_t, zip_source_free> source(
        zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    // Until the open succeeds the source still belongs to this function, and its handle frees it
    // on either failure.
    if (!source)
        return unreadable();
    Archive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        return unreadable();
    source.release(); // the archive owns it now
    zip_error_fini(&error);
    return archive;
}

std::string_view last_segment(std::string_view entry_name)
{
    // "tarnwell/bin/app" gives "app" and a name without a slash is kept whole. A directory entry
    // such as "bin/" gives an empty segment.
    auto slash = entry_name.rfind('/');
    return entry_name.substr(slash == std::string_view::npos ? 0 : slash + 1);
}

} // namespace

bool looks_like_zip(std::string_view bytes)
{
    // Only the first four bytes count: shorter input is no ZIP, and neither is an archive with
    // other data in front of it.
    return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

Result<ZipEntry> read_file_from_zip(std::string_view archive_bytes, const std::function<bool(std::string_view)>& matches,
                                    std::string_view what, std::string_view missing, std::size_t max_size)
{
    auto archive = open_archive(archive_bytes);
    if (!archive)
        return std::unexpected(archive.error());
    const std::string subject = "the " + std::string(what) + " in the ZIP archive";
    const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t info;
        zip_stat_init(&info);
        const auto entry_index = static_cast<zip_uint64_t>(index);
        // Entries without a known name or size are passed over. The order matters: info.name may
        // be read only once its valid bit has been seen.
        if (zip_stat_index(archive->get(), entry_index, 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME) ||
            !(info.valid & ZIP_STAT_SIZE) || !matches(last_segment(info.name)))
            continue;
        // Checked before the buffer is allocated, so the announced size cannot demand more than
        // max_size; a size equal to it passes. The first match decides, and a later entry of the
        // same name is not tried.
        if (info.size > max_size)
            return invalid(subject + " is larger than " + std::to_string(max_size) + " bytes");
        Entry entry(zip_fopen_index(archive->get(), entry_index, 0));
        if (!entry)
            return invalid(subject + " cannot be opened: " + std::string(zip_strerror(archive->get())));
        std::string contents(info.size, '\0');
        // libzip checks the CRC when it reaches the end of the entry, so the read goes one
        // byte past the announced size: a short entry, a longer one and a bad checksum all fail.
        char past_end = 0;
        // For an announced size of 10 the first read must give 10 and the second 0. The close is
        // checked too, so release() hands the entry over and the handle does not close it a second
        // time.
        if (zip_fread(entry.get(), contents.data(), contents.size()) != static_cast<zip_int64_t>(contents.size()) ||
            zip_fread(entry.get(), &past_end, 1) != 0 || zip_fclose(entry.release()) != 0)
            return invalid(subject + " cannot be read whole");
        return ZipEntry{std::string(last_segment(info.name)), std::move(contents)};
    }
    return invalid(missing);
}

Result<std::string> read_program_from_zip(std::string_view archive_bytes, std::string_view program_name,
                                          std::size_t max_size)
{
    // The comparison is exact, including case, but ignores the directory the file lies in.
    auto entry = read_file_from_zip(
        archive_bytes, [program_name](std::string_view name) { return name == program_name; }, "program",
        "the ZIP archive holds no file named \"" + std::string(program_name) + "\"", max_size);
    if (!entry)
        return std::unexpected(entry.error());
    return std::move(entry->contents);
}

} // namespace orvane::update
