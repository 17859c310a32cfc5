#pragma once

#include <optional>
#include <string>

namespace tressel::ui {

// The clipboard's plain text (UTF-8) read without the keyboard focus, as F6 and F7
// need while another program has it; an empty text when the clipboard holds no
// plain text. std::nullopt where this session has no such way, and Qt's clipboard
// is read instead: a Wayland compositor hands its clipboard to the focused program
// only, except through the data-control protocol.
std::optional<std::string> backgroundClipboardText();

// Whether this session reads the clipboard through backgroundClipboardText().
bool backgroundClipboardAvailable();

}  // namespace tressel::ui
