#pragma once

#include <QString>
#include <QStringList>

class QDialog;

namespace tressel::ui {

// What Ctrl+C copies from a box: a hyphen line, the title, a hyphen line, the
// text's lines, a hyphen line, the button captions each followed by three blanks,
// a closing hyphen line; every line ends in a carriage return and a line feed.
QString framedBoxText(const QString& title, const QString& text,
                      const QStringList& button_captions);

// A button's caption as the user reads it: without the ampersand that marks its
// accelerator letter ("&&" stands for one ampersand).
QString captionWithoutMnemonic(const QString& caption);

// Gives `box` the platform's Ctrl+C (with no other modifier key): a beep, and
// `framed` on the clipboard as text. The box stays open.
void addCopyShortcut(QDialog& box, const QString& framed);

}  // namespace tressel::ui
