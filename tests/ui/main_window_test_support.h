#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/windows/main_window_description.h"

// What the main window's tests share: answering every dialog through the modal
// seam, and the English variant built from the Persian one.

// One notice as the user saw it.
struct SeenNotice {
  QString title;
  QString text;    // as shown: one line per line of the text
  QString button;  // the OK button's caption
  QString framed;  // what Ctrl+C would copy: the exact text, framed
  bool has_icon = false;
};

// Answers every modal dialog while it lives: notices are recorded and closed, the
// file dialog and the folder browser are handed to the given functions (which
// return the dialog's result; when none is set they are cancelled).
class DialogAnswers {
 public:
  DialogAnswers();
  ~DialogAnswers();
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  std::vector<SeenNotice> notices;
  std::function<int(QFileDialog&)> open_file;
  std::function<int(QFileDialog&)> folder_browser;
  // Runs while a notice is open, before it is closed.
  std::function<void(const SeenNotice&)> during_notice;
  // Shows each notice on screen (modal, as the user would see it) while
  // during_notice runs, instead of answering it unseen.
  bool show_notices = false;
  int notices_not_shown = 0;  // shown but never exposed on screen
  int open_file_count = 0;
  int folder_browser_count = 0;
  int other_dialogs = 0;
  // The texts of message boxes (the application's failure box).
  QStringList failures;
};

// Answers for DialogAnswers: `names` in `folder` chosen in the file dialog the way a
// user types them, and `folder` chosen in the folder browser.
std::function<int(QFileDialog&)> ChooseFiles(const QString& folder, const QStringList& names);
std::function<int(QFileDialog&)> ChooseFolder(const QString& folder);

// Makes a fresh temporary folder that holds a language module file the current
// directory, for the rest of the test program: the window's creation then finds
// the module in place and neither writes one nor starts the program anew.
bool EnterFolderWithModuleFile();

// The framed text the notice component copies for `text` under `title`.
QString FramedNotice(const QString& title, std::string_view text, const QString& button);

// The notice text as the box shows it: a line per line.
QString ShownText(std::string_view text);

// The window's English variant, as the program's embedded language module carries
// it; empty if the module does not load.
std::optional<tressel::ui::MainWindowDescription> EnglishDescription();
