/*
 * Checks the notice box that NoticeDialog raises: its title, icon, button, layout, text, closing,
 * Ctrl+C and silence. The tests put a function into the modal seam with setModalAnswerer and then
 * raise a notice, which calls that function with the finished dialog before the raising call
 * returns. Some answer at once with 0 and read the dialog without showing it; the others go
 * through RealNotice, which runs the dialog's own exec so that real keys, clicks and geometry can
 * be tested. What is seen inside is copied to locals and mostly compared after the call. The
 * answerer must be in place before a notice is raised, and cleanup takes it out again.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string_view>

#include "ui/dialogs/application_title.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/dialogs/notice_box.h"
#include "ui/dialogs/notice_dialog.h"
#include "x_test_support.h"

using tressel::ui::applicationTitle;
using tressel::ui::applicationTitleFromFileName;
using tressel::ui::NoticeBox;
using tressel::ui::NoticeCaptions;
using tressel::ui::NoticeDialog;
using tressel::ui::setModalAnswerer;

namespace {

// The carriage return parts the Persian line from the English one. The tests expect it as a line
// feed in the label and as CR LF in the copied text.
constexpr std::string_view kNoFileSelected = "فایلی انتخاب نشده است!\rNo file selected";

// Without these captions the tests expect the Persian ones, so a test that wants English must call
// setCaptions before it raises the notice.
NoticeCaptions EnglishCaptions() {
  NoticeCaptions captions;
  captions.errorTitle = QStringLiteral("Error");
  captions.warningTitle = QStringLiteral("Warning");
  captions.okCaption = QStringLiteral("OK");
  return captions;
}

// The data tables carry this as an int, and the tests cast it back before calling Raise.
enum class Kind { kError, kWarning, kPlain };

// Lets one table-driven test cover the three ways of raising a notice. The text is only viewed, so
// the caller keeps its bytes alive during the call.
void Raise(NoticeDialog& notices, Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::kError:
      notices.ShowError(text);
      break;
    case Kind::kWarning:
      notices.ShowWarning(text);
      break;
    case Kind::kPlain:
      notices.ShowMessage(text);
      break;
  }
}

// Opens the box for real (exec), runs `act` once it is the active window, and
// records how it ended. A box still open after ten seconds is closed and counted
// as a failure, so a fault never hangs the test.
struct RealNotice {
  // Runs inside the dialog's own event loop and has to close the dialog itself. A QVERIFY or
  // QCOMPARE that fails in here returns from this function only: the box then stays open until the
  // ten-second timer ends it, and the test function goes on after the raising call.
  std::function<void(QDialog&)> act;
  bool seen = false;
  bool timed_out = false;
  // Holds -1 until a box has ended. With several notices raised in a row, only the last one's
  // result is kept.
  int result = -1;

  // The answerer keeps a pointer to this object, so the object must outlive the notices raised
  // after this call. As a local of the test function it does, and cleanup removes the answerer
  // before another test begins.
  void Install() {
    setModalAnswerer([this](QDialog& dialog) {
      seen = true;
      // A zero timer fires only once exec has started its loop, so act finds the box already
      // running. Having the dialog as context drops the timer if the dialog is destroyed first.
      QTimer::singleShot(0, &dialog, [this, &dialog] {
        // Keys sent through the X server go to the window that has the focus, so act must wait
        // until the box is active. If it never becomes active, act is skipped and the ten-second
        // timer closes the box.
        if (QTest::qWaitForWindowActive(&dialog) && act) {
          act(dialog);
        }
      });
      QTimer::singleShot(10000, &dialog, [this, &dialog] {
        timed_out = true;
        // -2 differs from Accepted (1), Rejected (0) and the initial -1, so a forced end cannot
        // pass for a user's answer.
        dialog.done(-2);
      });
      result = dialog.exec();
      return result;
    });
  }
};

}  // namespace

// QTest runs init and cleanup around every test function and around every row of its data, so the
// rows share no window and no captions. A slot whose name ends in _data fills the table for the
// slot named before that ending.
class NoticeDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void titleFromFileName_data();
  void titleFromFileName();
  void titleIconAndButtonPerKind_data();
  void titleIconAndButtonPerKind();
  void boxIsRightToLeftInBothVariants_data();
  void boxIsRightToLeftInBothVariants();
  void boxIsCentredOnTheScreenNotOnTheWindow();
  void textIsWrappedAtAThirdOfTheScreen();
  void wrappedTextIsNotCut();
  void boxIsAtLeastSixtyFiveCharactersWide();
  void bilingualTextShowsOneLinePerPart();
  void ampersandIsShownAsItself();
  void closesOn_data();
  void closesOn();
  void ctrlCBeepsAndCopiesTheFramedText_data();
  void ctrlCBeepsAndCopiesTheFramedText();
  void ctrlShiftCCopiesNothing();
  void openingMakesNoSound();
  void rendersToPng();

 private:
  QWidget* m_window = nullptr;
  NoticeDialog* m_notices = nullptr;
};

// The window is left-to-right on purpose: a box that is right-to-left cannot have taken that from
// its parent. It is on screen before a notice is raised, because the tests compare the box with
// its parent and its screen.
void NoticeDialogTest::init() {
  m_window = new QWidget;
  m_window->setLayoutDirection(Qt::LeftToRight);
  m_window->resize(300, 200);
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window));
  m_notices = new NoticeDialog(m_window);
}

void NoticeDialogTest::cleanup() {
  // Most answerers hold references to locals of the test that has just ended, so the answerer goes
  // first, before deleting the window can set anything off. This also runs after a test that
  // failed halfway.
  setModalAnswerer({});
  delete m_window;
  m_window = nullptr;
}

// The rows fix the rule: cut at the first dot, keep the first letter as it is, make the rest
// small. "TreSSel.x.y" is cut to "TreSSel" and becomes "Tressel"; ".hidden" has nothing before its
// dot and gives an empty title.
void NoticeDialogTest::titleFromFileName_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("title");
  QTest::newRow("windows program") << "Tressel.exe"
                                   << "Tressel";
  QTest::newRow("no extension") << "Tressel"
                                << "Tressel";
  QTest::newRow("upper case") << "TRESSEL.EXE"
                              << "Tressel";
  QTest::newRow("first letter kept small") << "tressel"
                                           << "tressel";
  QTest::newRow("up to the first dot") << "TreSSel.x.y"
                                       << "Tressel";
  QTest::newRow("dot first") << ".hidden"
                             << "";
}

void NoticeDialogTest::titleFromFileName() {
  QFETCH(QString, file_name);
  QFETCH(QString, title);
  QCOMPARE(applicationTitleFromFileName(file_name), title);
}

// A plain notice has no caption of its own for a title, so its rows leave the title empty and the
// test puts the application title there.
void NoticeDialogTest::titleIconAndButtonPerKind_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("english");
  QTest::addColumn<QString>("title");  // empty: the application title
  QTest::addColumn<bool>("icon");
  QTest::addColumn<QString>("ok");
  QTest::newRow("error, Persian") << int(Kind::kError) << false << QStringLiteral(u"خطا") << true
                                  << QStringLiteral(u"تائید");
  QTest::newRow("warning, Persian") << int(Kind::kWarning) << false << QStringLiteral(u"اخطار")
                                    << true << QStringLiteral(u"تائید");
  QTest::newRow("plain, Persian") << int(Kind::kPlain) << false << QString() << false
                                  << QStringLiteral(u"تائید");
  QTest::newRow("error, English") << int(Kind::kError) << true << "Error" << true << "OK";
  QTest::newRow("warning, English") << int(Kind::kWarning) << true << "Warning" << true << "OK";
  QTest::newRow("plain, English") << int(Kind::kPlain) << true << QString() << false << "OK";
}

void NoticeDialogTest::titleIconAndButtonPerKind() {
  QFETCH(int, kind);
  QFETCH(bool, english);
  QFETCH(QString, title);
  QFETCH(bool, icon);
  QFETCH(QString, ok);
  if (english) {
    m_notices->setCaptions(EnglishCaptions());
  }
  if (title.isEmpty()) {
    // The executable is notice_dialog_test: its first letter stays small.
    QCOMPARE(applicationTitle(), QStringLiteral("notice_dialog_test"));
    title = applicationTitle();
  }
  // Counted before the first comparison, so the final check shows that exactly one box was raised
  // even when a comparison inside has failed.
  int calls = 0;
  // Kept apart from the answerer because QCOMPARE and QVERIFY leave the enclosing function with a
  // plain return, which a lambda that must give back an int could not compile.
  const auto check = [&](QDialog& dialog) {
    ++calls;
    QCOMPARE(dialog.windowTitle(), title);
    const auto* icon_label = dialog.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon_label != nullptr);
    // isHidden tells whether the label itself was hidden. isVisible would be false for every child
    // here, since the dialog is never shown.
    QCOMPARE(!icon_label->isHidden(), icon);
    QCOMPARE(!icon_label->pixmap().isNull(), icon);
    const auto buttons = dialog.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.front()->text(), ok);
    QVERIFY(buttons.front()->isDefault());
    // Owned by the window, a tool window, modal for the whole program, fixed size.
    QCOMPARE(dialog.parentWidget(), m_window);
    QCOMPARE(dialog.windowType(), Qt::Tool);
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    // Equal minimum and maximum sizes are how a fixed size shows on a widget.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
  };
  setModalAnswerer([&](QDialog& dialog) {
    check(dialog);
    return 0;
  });
  Raise(*m_notices, static_cast<Kind>(kind), kNoFileSelected);
  QCOMPARE(calls, 1);
}

// Only the captions and the window's direction differ between the rows; the expected layout of the
// box is the same for both.
void NoticeDialogTest::boxIsRightToLeftInBothVariants_data() {
  QTest::addColumn<bool>("english");
  QTest::addColumn<int>("window_direction");
  QTest::newRow("Persian window") << false << int(Qt::RightToLeft);
  QTest::newRow("English window") << true << int(Qt::LeftToRight);
}

void NoticeDialogTest::boxIsRightToLeftInBothVariants() {
  QFETCH(bool, english);
  QFETCH(int, window_direction);
  if (english) {
    m_notices->setCaptions(EnglishCaptions());
  }
  m_window->setLayoutDirection(static_cast<Qt::LayoutDirection>(window_direction));
  // The application's direction is global and would reach later tests, so it is set back as soon
  // as the notice returns. A failed comparison in act does not skip that, as it leaves only the
  // lambda.
  QApplication::setLayoutDirection(static_cast<Qt::LayoutDirection>(window_direction));
  RealNotice notice;
  QRect icon_box, text_box, ok_box;
  int box_width = 0;
  Qt::Alignment text_alignment;
  // Geometry is copied out while the box is open, after the layout has placed the children; the
  // comparisons wait until the box has closed.
  notice.act = [&](QDialog& dialog) {
    QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    box_width = dialog.width();
    icon_box = dialog.findChild<QLabel*>(QStringLiteral("icon"))->geometry();
    const auto* text = dialog.findChild<QLabel*>(QStringLiteral("text"));
    text_box = text->geometry();
    // An alignment is stored in logical form: AlignLeft in a right-to-left label is drawn at the
    // right. visualAlignment turns it into the side the user sees.
    text_alignment = QStyle::visualAlignment(text->layoutDirection(), text->alignment());
    ok_box = dialog.findChild<QPushButton*>()->geometry();
    dialog.accept();
  };
  notice.Install();
  m_notices->ShowError(kNoFileSelected);
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QVERIFY(notice.seen);
  QVERIFY(!notice.timed_out);
  // Mirrored: icon at the right, text beside it at its left and right-aligned, OK at
  // the bottom left.
  QVERIFY2(icon_box.left() > text_box.right(), "icon not at the right of the text");
  // Twenty pixels leave room for the margin between the icon and the right edge.
  QVERIFY(icon_box.right() >= box_width - 20);
  QVERIFY(text_alignment.testFlag(Qt::AlignRight));
  QVERIFY(ok_box.left() < box_width / 2);
  QVERIFY(ok_box.top() > text_box.bottom());
}

void NoticeDialogTest::boxIsCentredOnTheScreenNotOnTheWindow() {
  // In the corner, the 300 by 200 window has its centre far from the screen's, so a box centred on
  // its parent would fail the comparison below.
  m_window->move(0, 0);
  QPoint centre;
  bool window_blocked = false;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    centre = dialog.geometry().center();
    window_blocked = QApplication::activeModalWidget() == &dialog && !m_window->isActiveWindow();
    dialog.accept();
  };
  notice.Install();
  m_notices->ShowMessage(kNoFileSelected);
  QVERIFY(!notice.timed_out);
  const QPoint screen_centre = m_window->screen()->geometry().center();
  // The distance is the sum of both offsets: 2 across and 2 down passes, 3 across and 2 down does
  // not. The small allowance covers rounding of halves.
  QVERIFY2((centre - screen_centre).manhattanLength() <= 4,
           qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
  QVERIFY(window_blocked);
}

// Mixes a hard line break with a long run of words, so the label's height has to allow for both.
// It needs the real box, because the label gets its final size only from the layout.
void NoticeDialogTest::wrappedTextIsNotCut() {
  QString long_text = QStringLiteral(u"خطا رخ داده است\r");
  for (int i = 0; i < 80; ++i) {
    long_text += QStringLiteral("word%1 ").arg(i);
  }
  int needed = 0;
  int given = 0;
  // needed and given both start at 0 and would pass if act never ran; the -1 here would then fail
  // the last check.
  int box_bottom_gap = -1;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    const auto* text = dialog.findChild<QLabel*>(QStringLiteral("text"));
    needed = text->heightForWidth(text->width());
    given = text->height();
    // bottom() is the last row inside the label, so a label that ends exactly at the box's edge
    // gives 1. Zero or less means that it runs past the box.
    box_bottom_gap = dialog.height() - text->geometry().bottom();
    dialog.accept();
  };
  notice.Install();
  m_notices->ShowWarning(long_text);
  QVERIFY(!notice.timed_out);
  QVERIFY2(given >= needed, qPrintable(QStringLiteral("%1 < %2").arg(given).arg(needed)));
  QVERIFY(box_bottom_gap > 0);
}

// Raises about 410 characters without a line break, enough to need several lines. On a screen 1920
// wide the third is 640, and the label must be wider than 480 and at most 640: the text fills the
// allowed width and does not merely stay below it.
void NoticeDialogTest::textIsWrappedAtAThirdOfTheScreen() {
  const int third = m_window->screen()->geometry().width() / 3;
  QString long_text;
  for (int i = 0; i < 60; ++i) {
    long_text += QStringLiteral("word%1 ").arg(i);
  }
  int label_width = 0;
  int label_height = 0;
  int line_height = 0;
  QString shown;
  setModalAnswerer([&](QDialog& dialog) {
    const auto* text = dialog.findChild<QLabel*>(QStringLiteral("text"));
    label_width = text->width() > 0 ? text->width() : text->minimumWidth();
    // The box is not shown here, so the height is read from the minimum set on the label, not from
    // a laid-out geometry.
    label_height = text->minimumHeight();
    line_height = text->fontMetrics().height();
    shown = text->text();
    return 0;
  });
  m_notices->ShowMessage(long_text);
  // The text must come back unchanged: wrapping is left to the label, with no line breaks put into
  // the string.
  QCOMPARE(shown, long_text);
  QVERIFY2(label_width <= third, qPrintable(QString::number(label_width)));
  QVERIFY2(label_width > third * 3 / 4, qPrintable(QString::number(label_width)));
  QVERIFY2(label_height >= 3 * line_height, qPrintable(QString::number(label_height)));
}

void NoticeDialogTest::boxIsAtLeastSixtyFiveCharactersWide() {
  int width = 0;
  int average = 0;
  int points = 0;
  setModalAnswerer([&](QDialog& dialog) {
    width = dialog.width();
    average = dialog.fontMetrics().averageCharWidth();
    points = dialog.font().pointSize();
    return 0;
  });
  // One letter needs next to no room, so the width seen is the box's own minimum. With an average
  // character of 6 pixels it must be at least 390 and below 430, the 40 being room for margins.
  m_notices->ShowMessage("x");
  // The notice's own font: 8 points, not the window's.
  QCOMPARE(points, 8);
  QVERIFY(average > 0);
  QVERIFY2(width >= 65 * average,
           qPrintable(QStringLiteral("%1 < 65 * %2").arg(width).arg(average)));
  QVERIFY2(width < 65 * average + 40, qPrintable(QString::number(width)));
}

void NoticeDialogTest::bilingualTextShowsOneLinePerPart() {
  QString shown;
  setModalAnswerer([&](QDialog& dialog) {
    shown = dialog.findChild<QLabel*>(QStringLiteral("text"))->text();
    return 0;
  });
  m_notices->ShowError(kNoFileSelected);
  QCOMPARE(shown, QStringLiteral(u"فایلی انتخاب نشده است!\nNo file selected"));
}

// The label and the button treat "&" differently. A QLabel without a buddy shows it as it is,
// while a QPushButton takes it as the mark of a shortcut letter unless it is doubled.
void NoticeDialogTest::ampersandIsShownAsItself() {
  int buddies = 0;
  // Starts as AutoText, under which Qt could read the <b> tags as rich text, so the comparison
  // fails unless the label was really set to plain text.
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  m_notices->setCaptions([] {
    NoticeCaptions captions = EnglishCaptions();
    captions.okCaption = QStringLiteral("O&K");
    return captions;
  }());
  QString button_text;
  setModalAnswerer([&](QDialog& dialog) {
    const auto* text = dialog.findChild<QLabel*>(QStringLiteral("text"));
    format = text->textFormat();
    shown = text->text();
    buddies = text->buddy() != nullptr ? 1 : 0;
    button_text = dialog.findChild<QPushButton*>()->text();
    return 0;
  });
  m_notices->ShowMessage("Tom & <b>Jerry</b>");
  QCOMPARE(format, Qt::PlainText);
  QCOMPARE(shown, QStringLiteral("Tom & <b>Jerry</b>"));
  QCOMPARE(buddies, 0);
  // A doubled ampersand shows one ampersand and underlines nothing.
  QCOMPARE(button_text, QStringLiteral("O&&K"));
}

// "how" is a key name for xdotool, except for "click" and "close", which the test carries out in
// other ways.
void NoticeDialogTest::closesOn_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("result");
  QTest::newRow("Enter") << "Return" << int(QDialog::Accepted);
  QTest::newRow("keypad Enter") << "KP_Enter" << int(QDialog::Accepted);
  QTest::newRow("Escape") << "Escape" << int(QDialog::Rejected);
  QTest::newRow("click on OK") << "click" << int(QDialog::Accepted);
  QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void NoticeDialogTest::closesOn() {
  QFETCH(QString, how);
  QFETCH(int, result);
  RealNotice notice;
  notice.act = [&how](QDialog& dialog) {
    if (how == QLatin1String("click")) {
      QTest::mouseClick(dialog.findChild<QPushButton*>(), Qt::LeftButton);
    } else if (how == QLatin1String("close")) {
      SendCloseRequest(dialog.winId());
    } else {
      // The key is sent from outside the program and reaches the box as a user's key would,
      // through the focus and the event loop. If xdotool fails, the box stays open and timed_out
      // reports it too.
      QVERIFY(Xdotool({QStringLiteral("key"), how}));
    }
  };
  notice.Install();
  m_notices->ShowWarning(kNoFileSelected);  // returns only once the box is closed
  QVERIFY(notice.seen);
  QVERIFY(!notice.timed_out);
  QCOMPARE(notice.result, result);
}

// The frame holds title, text and button caption between dashed lines. A "\r" in the text becomes
// a CR LF, three spaces follow the caption, and the last dashed line is ended as well. The plain
// row carries the application title, here the test's own program name.
void NoticeDialogTest::ctrlCBeepsAndCopiesTheFramedText_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("english");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("framed");
  QTest::newRow("Persian error") << int(Kind::kError) << false
                                 << QStringLiteral(u"فایلی انتخاب نشده است!\rNo file selected")
                                 << QStringLiteral(
                                        u"---------------------------\r\n"
                                        u"خطا\r\n"
                                        u"---------------------------\r\n"
                                        u"فایلی انتخاب نشده است!\r\n"
                                        u"No file selected\r\n"
                                        u"---------------------------\r\n"
                                        u"تائید   \r\n"
                                        u"---------------------------\r\n");
  QTest::newRow("English warning")
      << int(Kind::kWarning) << true
      << QStringLiteral(u"ابتدا فایل را انتخاب کنید\rFirst, select the file")
      << QStringLiteral(
             u"---------------------------\r\n"
             u"Warning\r\n"
             u"---------------------------\r\n"
             u"ابتدا فایل را انتخاب کنید\r\n"
             u"First, select the file\r\n"
             u"---------------------------\r\n"
             u"OK   \r\n"
             u"---------------------------\r\n");
  QTest::newRow("plain, one line")
      << int(Kind::kPlain) << false << QStringLiteral(u"خطا رخ داده است")
      << QStringLiteral(
             u"---------------------------\r\n"
             u"notice_dialog_test\r\n"
             u"---------------------------\r\n"
             u"خطا رخ داده است\r\n"
             u"---------------------------\r\n"
             u"تائید   \r\n"
             u"---------------------------\r\n");
}

void NoticeDialogTest::ctrlCBeepsAndCopiesTheFramedText() {
  QFETCH(int, kind);
  QFETCH(bool, english);
  QFETCH(QString, text);
  QFETCH(QString, framed);
  if (english) {
    m_notices->setCaptions(EnglishCaptions());
  }
  // A known text replaces what an earlier row left, so a match can only come from this row's
  // Ctrl+C.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  XBellWatch bells;
  QVERIFY(bells.valid());
  QString copied;
  int bells_before = -1;
  int bells_after = -1;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    // The count is taken once the box is open, so only bells rung after the key are charged to
    // Ctrl+C.
    bells_before = bells.Count();
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    // The key and the bell both arrive through the X server after some delay; QTRY_COMPARE keeps
    // the event loop running until they do.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), framed);
    QTRY_COMPARE(bells.Count(), bells_before + 1);
    bells_after = bells.Count();
    copied = QGuiApplication::clipboard()->text();
    QVERIFY(dialog.isVisible());  // Ctrl+C does not close the notice
    dialog.accept();
  };
  notice.Install();
  // The notice takes a view of these bytes, so the string is a named local that lives until Raise
  // returns.
  const std::string utf8 = text.toStdString();
  Raise(*m_notices, static_cast<Kind>(kind), utf8);
  QVERIFY(!notice.timed_out);
  QCOMPARE(copied, framed);
  QCOMPARE(bells_after, bells_before + 1);
}

// With another modifier held, the shortcut must not act: clipboard and bell count both stay as
// they were.
void NoticeDialogTest::ctrlShiftCCopiesNothing() {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  XBellWatch bells;
  int bells_seen = -1;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+c")}));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("alt+ctrl+c")}));
    // That something does not happen cannot be polled for, so the test allows the keys a fixed
    // time to have an effect. bells_seen starts at -1 and fails the test if this point is not
    // reached.
    QTest::qWait(300);
    bells_seen = bells.Count();
    dialog.accept();
  };
  notice.Install();
  m_notices->ShowError(kNoFileSelected);
  QVERIFY(!notice.timed_out);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  QCOMPARE(bells_seen, 0);
}

void NoticeDialogTest::openingMakesNoSound() {
  XBellWatch bells;
  QVERIFY(bells.valid());
  // The watch does hear a bell: the check below could fail.
  QApplication::beep();
  // The test's own beep counts as one, so the later checks expect 1 and not 0.
  QTRY_COMPARE(bells.Count(), 1);
  int bells_while_open = -1;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    QTest::qWait(300);
    bells_while_open = bells.Count();
    dialog.accept();
  };
  notice.Install();
  // One notice of each kind, since any of them could ring. act runs for each and waits for a late
  // bell, and bells_while_open keeps the count seen at the last one.
  m_notices->ShowError(kNoFileSelected);
  m_notices->ShowWarning(kNoFileSelected);
  m_notices->ShowMessage(kNoFileSelected);
  QVERIFY(!notice.timed_out);
  QCOMPARE(bells_while_open, 1);
  QCOMPARE(bells.Count(), 1);
}

// Saves pictures for a person to look at; the test itself only checks that three were written.
void NoticeDialogTest::rendersToPng() {
  const QString folder = QStringLiteral(TRESSEL_RENDER_DIR);
  int saved = 0;
  RealNotice notice;
  notice.act = [&](QDialog& dialog) {
    static const char* const kNames[] = {"/notice_error_persian.png", "/notice_plain_english.png",
                                         "/notice_warning_long.png"};
    // The number saved so far picks the name, so the notices below must be raised in the order of
    // the names. The limit of 2 keeps the index inside the array if more boxes were to open.
    const QString name = QString::fromLatin1(kNames[std::min(saved, 2)]);
    if (dialog.grab().save(folder + name)) {
      ++saved;
    }
    dialog.accept();
  };
  notice.Install();
  m_notices->ShowError(kNoFileSelected);
  // Changed after the first notice, so the error is drawn with Persian captions and the two that
  // follow with English ones.
  m_notices->setCaptions(EnglishCaptions());
  m_notices->ShowMessage("اتمام عملیات\rCompletion");
  QString long_text = QStringLiteral(u"یک متن بلند\tبا جدول و & علامت\r");
  for (int i = 0; i < 40; ++i) {
    long_text += QStringLiteral("word%1 ").arg(i);
  }
  m_notices->ShowWarning(long_text);
  QCOMPARE(saved, 3);
}

// Makes the program's main with a QApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(NoticeDialogTest)
#include "notice_dialog_test.moc"
