#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::core {

// The lines of a notice's text as the box shows them: a carriage return, a line
// feed, or the pair of both each end one line. A text with n breaks has n + 1
// lines, so an empty text is one empty line.
std::vector<std::string_view> NoticeTextLines(std::string_view text);

// What Ctrl+C in a notice puts on the clipboard: a line of 27 hyphens, the title,
// a hyphen line, the text's lines, a hyphen line, the button captions each followed
// by three blanks, a closing hyphen line. Every line ends in a carriage return and
// a line feed, the text's own lines included.
std::string NoticeClipboardText(std::string_view title, std::string_view text,
                                std::span<const std::string_view> button_captions);

}  // namespace tressel::core
