#include "ui/dialogs/notice_dialog.h"

#include <QWidget>

#include "ui/dialogs/application_title.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/dialogs/notice_box.h"

namespace tressel::ui {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void RaiseNotice(QWidget* owner, NoticeKind kind, const QString& title, const QString& text,
                 const QString& ok_caption) {
  NoticeBox box(owner, kind, title.isEmpty() ? ApplicationTitle() : title, text, ok_caption);
  ExecModal(box);
}

}  // namespace

TMessageDialog::TMessageDialog(QWidget* owner) : QObject(owner), owner_(owner) {
  setObjectName(QStringLiteral("MessageDialog1"));
}

void TMessageDialog::ShowError(std::string_view text) {
  ShowError(FromUtf8(text));
}
void TMessageDialog::ShowWarning(std::string_view text) {
  ShowWarning(FromUtf8(text));
}
void TMessageDialog::ShowMessage(std::string_view text) {
  ShowMessage(FromUtf8(text));
}

void TMessageDialog::ShowError(const QString& text) {
  RaiseNotice(owner_, NoticeKind::kError, captions_.error_title, text, captions_.ok_caption);
}

void TMessageDialog::ShowWarning(const QString& text) {
  RaiseNotice(owner_, NoticeKind::kWarning, captions_.warning_title, text, captions_.ok_caption);
}

void TMessageDialog::ShowMessage(const QString& text) {
  // The plain notice has no title of its own: the application title stands there.
  RaiseNotice(owner_, NoticeKind::kPlain, QString(), text, captions_.ok_caption);
}

}  // namespace tressel::ui
