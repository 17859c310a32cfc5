#include "ui/widgets/icon_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

namespace tressel::ui {
namespace {

// The font file is embedded at build time under this resource name.
constexpr char kIconFontResource[] = ":/FONTAWESOME";

QString loadIconFont() {
  QFile file(QString::fromLatin1(kIconFontResource));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("The embedded icon font is missing");
    return {};
  }
  // Added to the application's font database only: nothing is installed.
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    qWarning("The embedded icon font could not be loaded");
    return {};
  }
  return families.front();
}

}  // namespace

QString iconFontFamily() {
  static const QString family = loadIconFont();
  return family;
}

}  // namespace tressel::ui
