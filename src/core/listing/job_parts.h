#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tressel::core {

// A counter label: plain decimal digits, or empty.
class Counter {
 public:
  virtual ~Counter() = default;
  virtual void SetText(const std::string& text) = 0;
};

// The multi-select file-open dialog. Empty when the user cancels; otherwise the
// chosen full paths in the dialog's order.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual std::optional<std::vector<std::string>> Execute() = 0;
};

// The folder browser. It remembers the item confirmed last and opens there.
// Empty when the user cancels; otherwise the confirmed item's text (its
// `Directory`), which may be empty or name no folder.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  virtual std::optional<std::string> Execute() = 0;
  // Takes `directory` for the item confirmed last, as a confirmation would.
  virtual void Remember(const std::string& directory) = 0;
};

// Thrown when the clipboard cannot be opened: "Cannot open clipboard: %s".
class ClipboardError : public std::runtime_error {
 public:
  explicit ClipboardError(const std::string& reason)
      : std::runtime_error("Cannot open clipboard: " + reason) {}
};

// The clipboard, read as text; empty when it holds no text. May throw ClipboardError.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string Text() = 0;
};

}  // namespace tressel::core
