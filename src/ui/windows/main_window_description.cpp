#include "ui/windows/main_window_description.h"

namespace tressel::ui {

MasterDescription PersianMasterDescription() {
  MasterDescription d;
  d.direction = Qt::RightToLeft;
  d.caption = QStringLiteral("Tressel");

  d.start = QStringLiteral(u"آغاز عملیات");
  d.file_add = QStringLiteral(u"افزودن فایل");
  d.file_del = QStringLiteral(u"حذف فایل");
  d.folder_add = QStringLiteral(u"انتخاب پوشه مقصد");
  d.folder_list_clear = QStringLiteral(u"پاک کردن لیست پوشه مقصد");
  d.about = QStringLiteral(u"درباره برنامه");

  d.folder_counter_caption = QStringLiteral(u"تعداد زیر پوشه انتخاب شده:");
  d.file_counter_caption = QStringLiteral(u"تعداد فایل انتخاب شده:");
  d.folder_progress_caption = QStringLiteral(u"پیشرفت عملیات");
  d.file_progress_caption = QStringLiteral(u"پیشرفت کپی فایل");
  // Two blanks after the key name.
  d.f6_hint = QStringLiteral(u"F6  انتخاب پوشه با مسیر clipboard");
  d.f7_hint = QStringLiteral(u"F7  اضافه شدن مسیر clipboard به لیست");

  d.path_header = QStringLiteral(u"مسیر");
  d.name_header = QStringLiteral(u"نام فایل");

  d.folder_counter_box = QRect(86, 525, 8, 13);
  d.folder_counter_caption_box = QRect(100, 525, 127, 13);
  d.file_counter_box = QRect(296, 525, 7, 13);
  d.file_counter_caption_box = QRect(313, 525, 106, 13);
  d.f6_hint_box = QRect(327, 270, 160, 13);
  d.f7_hint_box = QRect(18, 270, 191, 13);

  d.notices = NoticeCaptions{};  // the Persian captions
  return d;
}

}  // namespace tressel::ui
