#include "ui/dialogs/notice_box.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <string_view>

#include "core/notices/notice_clipboard_text.h"
#include "ui/dialogs/copy_shortcut.h"
#include "ui/windows/frame_extents.h"

namespace tressel::ui {
namespace {

// The box is at least this many average character widths wide.
constexpr int kMinimumWidthInCharacters = 65;
constexpr int kNoticeFontPoints = 8;
constexpr int kMargin = 11;
constexpr int kSpacing = 10;

QFont noticeFont() {
  // The platform's dialog font at 8 points, not the window's font.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(kNoticeFontPoints);
  return font;
}

QScreen* screenOf(const QWidget* owner) {
  QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The text with each of its lines on a line of its own (a bare carriage return
// breaks a line too).
QString displayText(const QString& text) {
  const std::string utf8 = text.toStdString();
  QStringList lines;
  for (const std::string_view line : core::NoticeTextLines(utf8)) {
    lines.append(QString::fromUtf8(line));
  }
  return lines.join(QLatin1Char('\n'));
}

QStyle::StandardPixmap iconOf(NoticeKind kind) {
  return kind == NoticeKind::kError ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
}

}  // namespace

NoticeBox::NoticeBox(QWidget* owner, NoticeKind kind, const QString& title, const QString& text,
                     const QString& okCaption, const QString& kindName)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_clipboardText(framedBoxText(title, text, {okCaption})) {
  // Right to left whatever the window's direction: a dialog would otherwise follow
  // the application's.
  setLayoutDirection(Qt::RightToLeft);
  setWindowModality(Qt::ApplicationModal);
  setWindowTitle(title);
  setFont(noticeFont());
  setBackgroundRole(QPalette::Window);

  const QFontMetrics metrics(font());
  QScreen* screen = screenOf(owner);
  const int wrap_width = std::max(1, screen->geometry().width() / 3);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setAccessibleName(kindName);
  icon->setAccessibleDescription(kindName);
  // The plain notice shows no icon; its kind is the box's description.
  setAccessibleDescription(kindName);
  int icon_size = 0;
  if (kind != NoticeKind::kPlain) {
    icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(icon_size));
    icon->setFixedSize(icon_size, icon_size);
  } else {
    icon->hide();
  }

  const QString shown = displayText(text);
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("text"));
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  // The widest line after wrapping at a third of the screen fixes the label's width;
  // a text lower than the icon stands centred on the icon's height.
  const QRect needed = metrics.boundingRect(QRect(0, 0, wrap_width, 1 << 20),
                                            Qt::TextWordWrap | Qt::TextExpandTabs, shown);
  label->setFixedWidth(std::min(wrap_width, needed.width() + 1));
  label->setMinimumHeight(std::max(icon_size, needed.height()));

  auto* ok = new QPushButton(this);
  ok->setObjectName(QStringLiteral("ok"));
  // An ampersand in the caption must not become an underlined letter.
  ok->setText(QString(okCaption).replace(QLatin1Char('&'), QStringLiteral("&&")));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  // Enter and a click accept (OK is the default button); Escape and the close box
  // reject. No caller uses the result.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* message_row = new QHBoxLayout;
  message_row->setSpacing(kSpacing);
  message_row->addWidget(icon, 0, Qt::AlignTop);
  message_row->addWidget(label, 0, Qt::AlignTop);
  // Icon and text stand at the start of the line (the right in right to left).
  message_row->addStretch(1);

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  auto* button_strip = new QHBoxLayout;
  button_strip->addStretch(1);
  button_strip->addWidget(ok);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  box->setSpacing(kSpacing);
  box->addLayout(message_row);
  box->addStretch(1);
  box->addWidget(separator);
  box->addLayout(button_strip);

  addCopyShortcut(*this, m_clipboardText);

  const QSize natural = sizeHint();
  const int width =
      std::max(natural.width(), kMinimumWidthInCharacters * metrics.averageCharWidth());
  setFixedSize(width, natural.height());
  // Centred on the screen by its frame, not on the owner.
  centreFrameOn(*this, screen->geometry());
}

}  // namespace tressel::ui
