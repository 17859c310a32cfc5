// Windows hands its clipboard to every program: Qt's clipboard is read there.
#include "ui/hotkeys/background_clipboard.h"

namespace tressel::ui {

std::optional<std::string> backgroundClipboardText() {
  return std::nullopt;
}

bool backgroundClipboardAvailable() {
  return false;
}

}  // namespace tressel::ui
