#pragma once

#include <QString>

class QLabel;

namespace tressel::ui {

// Installs, once per process, the accessible interfaces of the controls whose Qt
// defaults read wrongly: the logo that opens the publisher's address is a button
// with a press action, a counter's value is its count, and the About window is a
// dialog. The windows call it when they are built.
void installAccessibleInterfaces();

// Marks `label` as a counter under `caption`: the counter reads as static text whose
// value is its text, and the caption, which the counter's name says already
// (counterName()), is left out of what assistive technology shows: a screen
// reader's review of the window would otherwise say it twice.
void markAsCounter(QLabel& label, QLabel& caption);

// The name a counter reads under its caption: "caption: count".
QString counterName(const QString& caption, const QString& count);

}  // namespace tressel::ui
