#pragma once

#include <QRect>
#include <QString>
#include <Qt>

#include "ui/dialogs/notice_dialog.h"

namespace tressel::ui {

// Everything of the main window that differs between its language variants: the
// reading direction, every text, the places of the six labels that move, and the
// notice component's captions. Everything else is the same in both.
struct MainWindowDescription {
  Qt::LayoutDirection direction = Qt::RightToLeft;
  QString caption;  // at design; the version is appended when the window is created

  // Glyph buttons.
  QString start;
  QString addFiles;
  QString deleteFiles;
  QString chooseFolder;
  QString clearFolders;
  QString about;

  // Captions. The comments name the labels' object names, which the language
  // module's keys follow.
  QString folderCounterCaption;   // Label2
  QString fileCounterCaption;     // Label4
  QString folderProgressCaption;  // Label5
  QString fileProgressCaption;    // Label6
  QString folderHotKeyHint;       // Label7
  QString appendHotKeyHint;       // Label8

  // The source file list's column headers.
  QString pathHeader;
  QString nameHeader;

  // What assistive technology reads for controls that show no text of their own:
  // the two lists by what they hold, and what the logo does when pressed.
  QString fileListName;     // ListFile
  QString folderListName;   // ListFolder
  QString logoDescription;  // Logo_Image

  // Design boxes (left, top, width, height) of the labels that move. A label keeps
  // the right edge of its box right to left and the left edge left to right.
  QRect folderCounterBox;         // Label1
  QRect folderCounterCaptionBox;  // Label2
  QRect fileCounterBox;           // Label3
  QRect fileCounterCaptionBox;    // Label4
  QRect folderHotKeyHintBox;      // Label7
  QRect appendHotKeyHintBox;      // Label8
  // The progress captions stand at their design places unless a module moves
  // them (the English "File copy progress" needs the room up to the Start button;
  // a module written before they moved does not name them).
  static constexpr QRect kFolderProgressCaptionBox{413, 552, 76, 13};
  static constexpr QRect kFileProgressCaptionBox{413, 576, 84, 13};
  QRect folderProgressCaptionBox = kFolderProgressCaptionBox;  // Label5
  QRect fileProgressCaptionBox = kFileProgressCaptionBox;      // Label6

  NoticeCaptions notices;
};

// The variant built into the program: Persian, right to left.
MainWindowDescription persianMainWindowDescription();

}  // namespace tressel::ui
