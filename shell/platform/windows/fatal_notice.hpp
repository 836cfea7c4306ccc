#pragma once

#include <string_view>

namespace orvane::windows {

// A program without a console shows its fatal stop in a dialog as well, unless its standard
// error goes to a file or a pipe (someone reads it there) or ORVANE_NO_DIALOGS is "1" (tests).
// Waits until the user has closed the dialog.
void show_fatal_notice(std::string_view line);

// Whether the dialog would be shown now.
bool fatal_dialog_wanted();

} // namespace orvane::windows
