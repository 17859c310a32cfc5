#include "cli/shown_name.h"

#include <cstdint>
#include <cstdio>

#include "platform/path_text.h"

namespace tressel::cli {

namespace {

// The length of the UTF-8 sequence that starts at `text[i]` when it is a character
// that a terminal shows as it is, or 0: invalid UTF-8, and C1 control characters
// (U+0080 to U+009F), which move a terminal as well as C0 ones do.
std::size_t PrintableSequenceLength(std::string_view text, std::size_t i) {
  const std::size_t length = platform::Utf8SequenceLength(text, i);
  const bool c1_control = length == 2 && static_cast<std::uint8_t>(text[i]) == 0xC2 &&
                          static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
  return c1_control ? 0 : length;
}

bool IsControl(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string ShownName(std::string_view name) {
  bool plain = true;
  for (std::size_t i = 0; plain && i < name.size();) {
    const std::size_t length = PrintableSequenceLength(name, i);
    plain = length != 0 && !(length == 1 && IsControl(name[i]));
    i += length;
  }
  if (plain) {
    return std::string(name);
  }
  std::string shown = "$'";
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = PrintableSequenceLength(name, i);
    if (length > 1 || (length == 1 && !IsControl(name[i]))) {
      if (name[i] == '\'' || name[i] == '\\') {
        shown += '\\';
      }
      shown.append(name.substr(i, length));
      i += length;
      continue;
    }
    switch (name[i]) {
      case '\a':
        shown += "\\a";
        break;
      case '\b':
        shown += "\\b";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\v':
        shown += "\\v";
        break;
      case '\f':
        shown += "\\f";
        break;
      case '\r':
        shown += "\\r";
        break;
      default: {
        char octal[5];
        std::snprintf(octal, sizeof octal, "\\%03o",
                      static_cast<unsigned>(static_cast<std::uint8_t>(name[i])));
        shown += octal;
      }
    }
    ++i;
  }
  shown += '\'';
  return shown;
}

}  // namespace tressel::cli
