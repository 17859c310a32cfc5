/*
 * Builds the plain-text picture of a notice box. The text is first cut into lines at whatever
 * breaks it uses, then each line is written back with one uniform line end between the framing
 * rules.
 */
#include "core/notices/notice_clipboard_text.h"

namespace tressel::core {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRule = "---------------------------";
constexpr std::string_view kAfterCaption = "   ";

}  // namespace

// The views point into `text`, so its characters must outlive the result.
std::vector<std::string_view> NoticeTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t line_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c != '\r' && c != '\n') {
      ++at;
      continue;
    }
    lines.push_back(text.substr(line_start, at - line_start));
    // A carriage return directly followed by a line feed is one break, not two.
    at += (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    line_start = at;
  }
  // What follows the last break is a line even when empty: "a\rb\n" gives "a", "b" and "".
  lines.push_back(text.substr(line_start));
  return lines;
}

std::string NoticeClipboardText(std::string_view title, std::string_view text,
                                std::span<const std::string_view> button_captions) {
  std::string framed;
  const auto add_line = [&framed](std::string_view line) {
    framed.append(line);
    framed.append(kLineEnd);
  };
  add_line(kRule);
  // The title is not split, so a break inside it is copied as it stands.
  add_line(title);
  add_line(kRule);
  for (const std::string_view line : NoticeTextLines(text)) {
    add_line(line);
  }
  add_line(kRule);
  std::string captions;
  for (const std::string_view caption : button_captions) {
    captions.append(caption);
    // The last caption gets its blanks too, so a single "OK" becomes "OK" and three blanks.
    captions.append(kAfterCaption);
  }
  add_line(captions);
  add_line(kRule);
  return framed;
}

}  // namespace tressel::core
