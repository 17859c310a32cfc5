#pragma once

#include <QString>

namespace tressel::ui {

// The application title, as the plain notice and the failure box show it: the
// program file's name up to its first dot, its first letter kept as it is and every
// later letter in lower case ("Tressel.exe" and "TRESSEL" both give "Tressel").
QString applicationTitleFromFileName(const QString& file_name);

// The title of this program, taken from its executable's file name.
QString applicationTitle();

}  // namespace tressel::ui
