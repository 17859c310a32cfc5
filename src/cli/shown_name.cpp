#include "cli/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace tressel::cli {

namespace {

// The length of the valid UTF-8 sequence that starts `text`, or 0.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  // C1 control characters move a terminal as well as C0 ones do.
  if (value >= 0x80 && value < 0xA0) {
    return 0;
  }
  return length;
}

bool IsControl(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string ShownName(std::string_view name) {
  bool plain = true;
  for (std::size_t i = 0; plain && i < name.size();) {
    const std::size_t length = SequenceLength(name.substr(i));
    plain = length != 0 && !(length == 1 && IsControl(name[i]));
    i += length;
  }
  if (plain) {
    return std::string(name);
  }
  std::string shown = "$'";
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = SequenceLength(name.substr(i));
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
