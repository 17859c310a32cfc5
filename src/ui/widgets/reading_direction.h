#pragma once

#include <QString>
#include <Qt>

namespace tressel::ui {

// The base direction a caption's text is laid out in on a window that reads in
// `window_direction`. A text with any letter of the window's own direction reads
// in the window's direction, so a Persian hint that opens with a Latin key name
// still starts at the right; a text wholly in the other direction's letters reads
// in its own (a Latin address on a Persian window keeps its full stop and slash
// where they belong); a text without letters (a number) reads left to right.
Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection window_direction);

// The flag that makes QPainter::drawText and QStyle::drawItemText lay a text out
// in `direction` instead of guessing it from the text's first letter.
Qt::TextFlag forcedDirectionFlag(Qt::LayoutDirection direction);

}  // namespace tressel::ui
