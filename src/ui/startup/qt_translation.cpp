#include "ui/startup/qt_translation.h"

#include <QCoreApplication>
#include <QLocale>

namespace tressel::ui {

QtTranslation::QtTranslation(const QString& language) {
  // Tries qtbase_fa_IR, qtbase_fa and so on for the language's forms; the
  // English ones find nothing.
  const QLocale locale(language);
  const QString folder = QString::fromLatin1(kCatalogueFolder);
  if (!m_catalogue.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    return;
  }
  m_installed = QCoreApplication::installTranslator(&m_catalogue);
  // Installed later, asked earlier.
  if (m_installed &&
      m_supplement.load(locale, QStringLiteral("tressel_qt"), QStringLiteral("_"), folder)) {
    m_supplemented = QCoreApplication::installTranslator(&m_supplement);
  }
}

QtTranslation::~QtTranslation() {
  if (m_supplemented) {
    QCoreApplication::removeTranslator(&m_supplement);
  }
  if (m_installed) {
    QCoreApplication::removeTranslator(&m_catalogue);
  }
}

}  // namespace tressel::ui
