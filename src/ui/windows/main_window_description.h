#pragma once

#include <QRect>
#include <QString>
#include <Qt>

#include "ui/dialogs/notice_dialog.h"

namespace tressel::ui {

// Everything of the main window that differs between its language variants: the
// reading direction, every text, the places of the six labels that move, and the
// notice component's captions. Everything else is the same in both.
struct MasterDescription {
  Qt::LayoutDirection direction = Qt::RightToLeft;
  QString caption;  // at design; the version is appended when the window is created

  // Glyph buttons.
  QString start;
  QString file_add;
  QString file_del;
  QString folder_add;
  QString folder_list_clear;
  QString about;

  // Captions.
  QString folder_counter_caption;   // Label2
  QString file_counter_caption;     // Label4
  QString folder_progress_caption;  // Label5
  QString file_progress_caption;    // Label6
  QString f6_hint;                  // Label7
  QString f7_hint;                  // Label8

  // ListFile's column headers.
  QString path_header;
  QString name_header;

  // Design boxes (left, top, width, height) of the labels that move. A label keeps
  // the right edge of its box right to left and the left edge left to right.
  QRect folder_counter_box;          // Label1
  QRect folder_counter_caption_box;  // Label2
  QRect file_counter_box;            // Label3
  QRect file_counter_caption_box;    // Label4
  QRect f6_hint_box;                 // Label7
  QRect f7_hint_box;                 // Label8

  NoticeCaptions notices;
};

// The variant built into the program: Persian, right to left.
MasterDescription PersianMasterDescription();

}  // namespace tressel::ui
