#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "host/file_handlers.hpp"

namespace orvane::windows {

// Whether the shell may be handed this address: a web address ("http://", "https://"), a mail
// address ("mailto:") or a telephone number ("tel:"), scheme in any case, made only of the
// characters an address may hold unescaped. So no quotation mark, space or control character
// can end the address inside a handler's command line and start an argument of its own.
// The services decide which addresses may leave the program; this is the backend's own
// last check. Any thread.
bool may_hand_to_shell(std::string_view url);

// Hands the address to the program that the user chose for its scheme (the default browser
// for web addresses) through the shell's "open" verb, without waiting for that program.
// `done` runs before this returns: with nothing, or with why no program could be started.
// Main thread (the window's, where COM is set up for the shell).
void open_with_default_handler(const std::string& url, std::function<void(Result<void>)> done);

// Shows an existing file or folder (an absolute path) selected in an Explorer window; where
// Explorer cannot, opens the folder that holds it. Does not wait for Explorer. Main thread.
Result<void> show_in_file_manager(const std::filesystem::path& item);

// The default programs for kinds of file: a content type names its file extension in the
// registry's MIME database (HKEY_CLASSES_ROOT\MIME\Database\Content Type), and the extension's
// association names the program. A file is opened as that extension's file whatever its own
// name ends with. Any thread.
class ShellFileHandlers final : public FileHandlers {
public:
    Result<std::string> default_program(std::string_view content_type) override;
    Result<void> open_with_default_program(std::string_view content_type, const std::filesystem::path& file) override;
};

} // namespace orvane::windows
