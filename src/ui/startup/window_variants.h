#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "core/startup/language_module.h"
#include "ui/windows/about_description.h"
#include "ui/windows/main_window_description.h"

namespace tressel::ui {

// Both windows' descriptions in one language variant.
struct WindowVariants {
  MainWindowDescription mainWindow;
  AboutDescription about;
  // The variant's language as a BCP 47 tag: "fa" built in, the module's own
  // otherwise. Qt's own texts follow it (QtTranslation).
  QString language;
};

// The variants built into the program: Persian, right to left.
WindowVariants builtInVariants();

// Where the executable carries its interface-language module.
inline const QString kEmbeddedModulePath = QStringLiteral(":/EN");

// The bytes of the module the executable carries at `resource_path`. Throws
// core::ModuleFailure "Resource EN not found" when it carries none there.
QByteArray embeddedModuleBytes(const QString& resource_path = kEmbeddedModulePath);

// Both windows' descriptions from a module's bytes; nullopt when the bytes are no
// complete module of ours (a damaged file is ignored, never trusted in part).
std::optional<WindowVariants> parseLanguageModule(const QByteArray& bytes);

// The user's interface languages as the system reports them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG). No override exists here: the program reads no settings.
core::LanguagePreferences systemLanguagePreferences();

// The variants for a run of the executable at `executable_path`: those of the module
// beside it that the preferences pick, when it loads; the built-in ones otherwise.
WindowVariants chooseWindowVariants(const std::string& executable_path,
                                    const core::LanguagePreferences& preferences);

// The variants for this run, chosen once before the first window is built.
WindowVariants chooseWindowVariants();

}  // namespace tressel::ui
