// The program's entry: the start-up order of the application and its two windows.
#include <QApplication>
#include <QIcon>

#include "ui/startup/qt_translation.h"
#include "ui/startup/window_variants.h"
#include "ui/windows/about_window.h"
#include "ui/windows/main_window.h"

int main(int, char* argv[]) {
  // The command line is never read: the application object sees the program's name
  // only, so no argument can change what the program does.
  char fallback_name[] = "Tressel";  // a program may be started without even its name
  int argument_count = 1;
  char* arguments[] = {argv[0] != nullptr ? argv[0] : fallback_name, nullptr};
  QApplication application(argument_count, arguments);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tressel_256.png")));

  // Looked for once, before the first window is built; holds for the whole run.
  const tressel::ui::WindowVariants variants = tressel::ui::chooseWindowVariants();
  // Qt's own dialogs and menus speak the windows' language.
  const tressel::ui::QtTranslation qtTranslation(variants.language);

  tressel::ui::MainWindow mainWindow(variants.mainWindow);
  tressel::ui::AboutWindow aboutWindow(variants.about, &mainWindow);  // hidden until its button

  mainWindow.show();
  return QApplication::exec();
}
