#include "ui/windows/about_window.h"

#include <QPixmap>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>

#include "core/geometry/about_placement.h"
#include "ui/windows/screen_rect_of.h"
#include "ui/windows/window_font.h"

namespace tressel::ui {

namespace {

const QColor kTitleColor(128, 0, 128);
constexpr int kAboutFontPixels = 16;

}  // namespace

TAbout::TAbout(const AboutDescription& description, QWidget* main_window)
    : QWidget(main_window, Qt::Tool),
      Logo_Image(this),
      Title2_Label(description.title, QRect(240, 28, 230, 19), description.direction, this),
      Memo1(this) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(description.caption);
  setLayoutDirection(description.direction);
  setFont(WindowFont(kAboutFontPixels));
  // The button face behind everything, as the window's colour.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);

  Logo_Image.setObjectName(QStringLiteral("Logo_Image"));
  Logo_Image.setGeometry(8, 8, 136, 105);
  Logo_Image.SetPicture(QPixmap(QStringLiteral(":/images/about_emblem.png")));

  Title2_Label.setObjectName(QStringLiteral("Title2_Label"));
  Title2_Label.setFont(WindowFont(kAboutFontPixels, QFont::Bold));
  QPalette purple = Title2_Label.palette();
  purple.setColor(QPalette::WindowText, kTitleColor);
  Title2_Label.setPalette(purple);

  SetUpMemo(description);
}

void TAbout::SetUpMemo(const AboutDescription& description) {
  Memo1.setObjectName(QStringLiteral("Memo1"));
  Memo1.setGeometry(8, 127, 501, 235);
  Memo1.setFrameShape(QFrame::NoFrame);
  Memo1.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1.setLineWrapMode(QTextEdit::WidgetWidth);
  Memo1.setReadOnly(true);
  Memo1.setTextInteractionFlags(Qt::NoTextInteraction);
  Memo1.setContextMenuPolicy(Qt::NoContextMenu);
  // Button face behind the text; the window's text colour even though the box is
  // disabled.
  QPalette face = Memo1.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    face.setColor(group, QPalette::Base, face.color(QPalette::Button));
    face.setColor(group, QPalette::Text, face.color(QPalette::Active, QPalette::WindowText));
  }
  Memo1.setPalette(face);
  Memo1.setAcceptRichText(false);
  Memo1.document()->setDocumentMargin(0);
  Memo1.setPlainText(description.memo.join(QLatin1Char('\n')));
  // One line height for both scripts: the fallback font for Persian is taller than
  // the window font's own lines, and ten of them must fit the box.
  QTextCursor all(Memo1.document());
  all.select(QTextCursor::Document);
  // Every line reads in the window's direction, whatever script it starts with.
  QTextBlockFormat format;
  format.setLayoutDirection(description.direction);
  format.setAlignment(Qt::AlignLeading);
  format.setLineHeight(Memo1.fontMetrics().height(), QTextBlockFormat::FixedHeight);
  all.mergeBlockFormat(format);
  // Disabled: no focus, no caret, no selection.
  Memo1.setEnabled(false);
}

void TAbout::Show() {
  if (!placed_) {
    placed_ = true;
    if (const QWidget* main = parentWidget()) {
      const QScreen* screen = main->screen();
      const QRect work_area = screen ? screen->availableGeometry() : QRect();
      const QSize size = frameGeometry().size();
      const core::WindowPlace place =
          core::CentredOver(ScreenRectOf(main->frameGeometry()), size.width(), size.height(),
                            ScreenRectOf(work_area));
      move(place.left, place.top);
    }
  }
  show();
  raise();
  activateWindow();
}

}  // namespace tressel::ui
