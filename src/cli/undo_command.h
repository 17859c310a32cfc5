#pragma once

#include "cli/command_line.h"
#include "cli/commands.h"

namespace tressel::cli {

// --undo: takes back what the run of `command.undo` (its --report) wrote, from the
// last copy to the first. A copy it created is removed, and a backup it kept is put
// back over the copy that replaced it, each only while that copy is still a regular
// file holding exactly the bytes the report names; everything else is left, and each
// such copy named with its reason on `console.err`. Folders are opened from the
// report's FOLDER down, never through a link; names that would lead elsewhere are
// never followed. Exit status: 0 all taken back, 1 something left, 2 the report was
// refused (unreadable, malformed, cut short) and nothing was touched.
int UndoCommand(const Command& command, const Console& console);

}  // namespace tressel::cli
