#pragma once

#include <QString>

namespace tressel::ui {

// The family name of the icon font the program carries (Font Awesome 4.7.0),
// loaded for this program only on the first call. Empty if it could not be loaded.
QString iconFontFamily();

}  // namespace tressel::ui
