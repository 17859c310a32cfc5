#pragma once

#include <QObject>
#include <QString>
#include <string_view>

#include "core/notices/notices.h"

class QWidget;

namespace tressel::ui {

// The texts a notice takes from its component. The defaults are the Persian
// variant's; the English variant sets "Error", "Warning" and "OK".
struct NoticeCaptions {
  QString errorTitle = QStringLiteral(u"خطا");
  QString warningTitle = QStringLiteral(u"اخطار");
  QString okCaption = QStringLiteral(u"تائید");
  // The icon's kind as assistive technology reads it.
  QString errorKind = QStringLiteral(u"خطا");
  QString warningKind = QStringLiteral(u"اخطار");
  QString informationKind = QStringLiteral(u"اطلاعات");
};

// The window's notice component (object name MessageDialog1). Each notice is a modal box of
// its own, owned by the window, laid out right to left in every language variant,
// with one OK button. Every showAndRaise* returns once the user has closed the box.
class NoticeDialog : public QObject, public core::Notices {
  Q_OBJECT

 public:
  // `owner` is the window that owns the boxes (and this component); may be null.
  explicit NoticeDialog(QWidget* owner);

  void setCaptions(const NoticeCaptions& captions) { m_captions = captions; }
  const NoticeCaptions& captions() const { return m_captions; }

  // Texts in UTF-8, as the core gives them.
  void ShowError(std::string_view text) override;
  void ShowWarning(std::string_view text) override;
  void ShowMessage(std::string_view text) override;

  void ShowError(const QString& text);
  void ShowWarning(const QString& text);
  void ShowMessage(const QString& text);

  // A literal would match both overloads above.
  void ShowError(const char* text) { ShowError(std::string_view(text)); }
  void ShowWarning(const char* text) { ShowWarning(std::string_view(text)); }
  void ShowMessage(const char* text) { ShowMessage(std::string_view(text)); }

 private:
  QWidget* m_owner;
  NoticeCaptions m_captions;
};

}  // namespace tressel::ui
