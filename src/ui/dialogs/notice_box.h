#pragma once

#include <QDialog>
#include <QString>

namespace tressel::ui {

enum class NoticeKind { kError, kWarning, kPlain };

// One notice: a fixed-size, right-to-left tool window with the kind's icon, the
// text wrapped at a third of the screen's width, and one OK button that Enter,
// Escape, a click and the close box all answer. Ctrl+C beeps and copies the framed
// content. Built for one notice and destroyed after it.
class NoticeBox : public QDialog {
  Q_OBJECT

 public:
  // `kindName` tells assistive technology the notice's kind (error, warning,
  // information), which sighted users see by its icon.
  NoticeBox(QWidget* owner, NoticeKind kind, const QString& title, const QString& text,
            const QString& okCaption, const QString& kindName = QString());

  // What Ctrl+C puts on the clipboard.
  const QString& clipboardText() const { return m_clipboardText; }

 private:
  QString m_clipboardText;
};

}  // namespace tressel::ui
