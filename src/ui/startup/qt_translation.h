#pragma once

#include <QString>
#include <QTranslator>

namespace tressel::ui {

// Qt's own texts (the file dialog, the folder browser, the path editor's context
// menu, standard buttons) in the language of the window variants, for as long as
// it lives. The program carries Qt's Persian catalogue and a few words of its own
// that the catalogue lacks; English needs none, since Qt's own texts are English.
// Installing a right-to-left catalogue also turns the application's default
// direction right to left, so Qt's dialogs read from the right as well.
class QtTranslation {
 public:
  // `language`: the variants' language as a BCP 47 tag ("fa", "en-US").
  explicit QtTranslation(const QString& language);
  ~QtTranslation();
  QtTranslation(const QtTranslation&) = delete;
  QtTranslation& operator=(const QtTranslation&) = delete;

  // Whether Qt's catalogue for the language was found and installed.
  bool installed() const { return m_installed; }

  // Where the program carries Qt's catalogues.
  static constexpr const char* kCatalogueFolder = ":/qt_translations";

 private:
  QTranslator m_catalogue;
  QTranslator m_supplement;  // asked first, for the few words it has
  bool m_installed = false;
  bool m_supplemented = false;
};

}  // namespace tressel::ui
