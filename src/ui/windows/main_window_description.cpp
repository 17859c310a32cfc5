/*
 * Fills in one MainWindowDescription by value: the reading direction, texts, label boxes and
 * notice captions of the Persian window. Each counter's box is placed to suit its caption's, so
 * the two have to move together, while the progress captions keep the boxes the struct starts
 * with.
 */
#include "ui/windows/main_window_description.h"

namespace tressel::ui {

MainWindowDescription persianMainWindowDescription() {
  MainWindowDescription d;
  d.direction = Qt::RightToLeft;
  d.caption = QStringLiteral("Tressel");

  d.start = QStringLiteral(u"آغاز عملیات");
  d.addFiles = QStringLiteral(u"افزودن فایل");
  d.deleteFiles = QStringLiteral(u"حذف فایل");
  d.chooseFolder = QStringLiteral(u"انتخاب پوشه مقصد");
  d.clearFolders = QStringLiteral(u"پاک کردن لیست پوشه مقصد");
  d.about = QStringLiteral(u"درباره برنامه");

  d.folderCounterCaption = QStringLiteral(u"تعداد زیر پوشه انتخاب شده:");
  d.fileCounterCaption = QStringLiteral(u"تعداد فایل انتخاب شده:");
  d.folderProgressCaption = QStringLiteral(u"پیشرفت عملیات");
  d.fileProgressCaption = QStringLiteral(u"پیشرفت کپی فایل");
  // Two blanks after the key name.
  d.folderHotKeyHint = QStringLiteral(u"F6  انتخاب پوشه با مسیر clipboard");
  d.appendHotKeyHint = QStringLiteral(u"F7  اضافه شدن مسیر clipboard به لیست");

  d.pathHeader = QStringLiteral(u"مسیر");
  d.nameHeader = QStringLiteral(u"نام فایل");

  d.fileListName = QStringLiteral(u"فایل‌های انتخاب شده");
  d.folderListName = QStringLiteral(u"پوشه‌های مقصد");
  d.logoDescription = QStringLiteral(u"باز کردن وب‌سایت ناشر در مرورگر");

  // A counter keeps its right edge and widens away from its caption. The folder counter ends at 86
  // + 8 = 94, six pixels left of the caption at 100; the file counter ends at 303, ten left of
  // 313.
  d.folderCounterBox = QRect(86, 525, 8, 13);
  d.folderCounterCaptionBox = QRect(100, 525, 127, 13);
  d.fileCounterBox = QRect(296, 525, 7, 13);
  d.fileCounterCaptionBox = QRect(313, 525, 106, 13);
  d.folderHotKeyHintBox = QRect(327, 270, 160, 13);
  d.appendHotKeyHintBox = QRect(18, 270, 191, 13);

  d.notices = NoticeCaptions{};  // the Persian captions
  return d;
}

}  // namespace tressel::ui
