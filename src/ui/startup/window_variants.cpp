#include "ui/startup/window_variants.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "core/startup/module_file.h"
#include "platform/io_error.h"
#include "platform/process_paths.h"

namespace tressel::ui {

namespace {

// Far more than any module of ours; a larger file under the module's name is not one.
constexpr qint64 kLargestModule = 16 * 1024 * 1024;
constexpr int kMemoLines = 10;

const QString kFormat = QStringLiteral("Tressel interface-language module");

// Reads the parts of a module, remembering whether anything was missing or of the
// wrong kind.
class ModuleReader {
 public:
  bool ok() const { return m_ok; }

  QJsonObject Object(const QJsonObject& parent, const QString& key) {
    const QJsonValue value = parent.value(key);
    m_ok = m_ok && value.isObject();
    return value.toObject();
  }

  QString Text(const QJsonObject& parent, const QString& key) {
    const QJsonValue value = parent.value(key);
    m_ok = m_ok && value.isString();
    return value.toString();
  }

  Qt::LayoutDirection Direction(const QJsonObject& parent) {
    const QString text = Text(parent, QStringLiteral("BiDiMode"));
    if (text == QLatin1String("LeftToRight")) {
      return Qt::LeftToRight;
    }
    m_ok = m_ok && text == QLatin1String("RightToLeft");
    return Qt::RightToLeft;
  }

  QRect Box(const QJsonObject& boxes, const QString& key) {
    const QJsonArray box = boxes.value(key).toArray();
    bool whole = box.size() == 4;
    for (const QJsonValue& part : box) {
      whole = whole && part.isDouble() && part.toDouble() == part.toInt();
    }
    m_ok = m_ok && whole;
    return whole ? QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()) : QRect();
  }

  QStringList Lines(const QJsonObject& parent, const QString& key, int count) {
    const QJsonArray lines = parent.value(key).toArray();
    m_ok = m_ok && lines.size() == count;
    QStringList texts;
    for (const QJsonValue& line : lines) {
      m_ok = m_ok && line.isString();
      texts.push_back(withPublisherValues(line.toString()));
    }
    return texts;
  }

 private:
  bool m_ok = true;
};

MainWindowDescription ReadMaster(ModuleReader& read, const QJsonObject& form) {
  MainWindowDescription d;
  d.direction = read.Direction(form);
  d.caption = read.Text(form, QStringLiteral("Caption"));
  const QJsonObject texts = read.Object(form, QStringLiteral("Texts"));
  d.start = read.Text(texts, QStringLiteral("Start"));
  d.addFiles = read.Text(texts, QStringLiteral("FileAdd"));
  d.deleteFiles = read.Text(texts, QStringLiteral("FileDel"));
  d.chooseFolder = read.Text(texts, QStringLiteral("FolderAdd"));
  d.clearFolders = read.Text(texts, QStringLiteral("FolderListClear"));
  d.about = read.Text(texts, QStringLiteral("scGPCharGlyphButton5"));
  d.folderCounterCaption = read.Text(texts, QStringLiteral("Label2"));
  d.fileCounterCaption = read.Text(texts, QStringLiteral("Label4"));
  d.folderProgressCaption = read.Text(texts, QStringLiteral("Label5"));
  d.fileProgressCaption = read.Text(texts, QStringLiteral("Label6"));
  d.folderHotKeyHint = read.Text(texts, QStringLiteral("Label7"));
  d.appendHotKeyHint = read.Text(texts, QStringLiteral("Label8"));
  d.pathHeader = read.Text(texts, QStringLiteral("ListFile.Column1"));
  d.nameHeader = read.Text(texts, QStringLiteral("ListFile.Column2"));
  const QJsonObject boxes = read.Object(form, QStringLiteral("Boxes"));
  d.folderCounterBox = read.Box(boxes, QStringLiteral("Label1"));
  d.folderCounterCaptionBox = read.Box(boxes, QStringLiteral("Label2"));
  d.fileCounterBox = read.Box(boxes, QStringLiteral("Label3"));
  d.fileCounterCaptionBox = read.Box(boxes, QStringLiteral("Label4"));
  d.folderHotKeyHintBox = read.Box(boxes, QStringLiteral("Label7"));
  d.appendHotKeyHintBox = read.Box(boxes, QStringLiteral("Label8"));
  const QJsonObject notices = read.Object(form, QStringLiteral("MessageDialog1"));
  d.notices.errorTitle = read.Text(notices, QStringLiteral("ErrorTitle"));
  d.notices.warningTitle = read.Text(notices, QStringLiteral("WarningTitle"));
  d.notices.okCaption = read.Text(notices, QStringLiteral("OkCaption"));
  return d;
}

AboutDescription ReadAbout(ModuleReader& read, const QJsonObject& form) {
  AboutDescription d;
  d.direction = read.Direction(form);
  d.caption = read.Text(form, QStringLiteral("Caption"));
  d.title = read.Text(form, QStringLiteral("Title2_Label"));
  d.memo = read.Lines(form, QStringLiteral("Memo1"), kMemoLines);
  return d;
}

}  // namespace

WindowVariants builtInVariants() {
  return {persianMainWindowDescription(), persianAboutDescription()};
}

QByteArray embeddedModuleBytes(const QString& resource_path) {
  QFile resource(resource_path);
  if (!resource.open(QIODevice::ReadOnly)) {
    throw core::ResourceNotFound(core::kModuleResourceName);
  }
  return resource.readAll();
}

std::optional<WindowVariants> parseLanguageModule(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return std::nullopt;
  }
  const QJsonObject module = document.object();
  ModuleReader read;
  const bool ours = read.Text(module, QStringLiteral("format")) == kFormat &&
                    module.value(QStringLiteral("formatVersion")).toInt() == 1;
  WindowVariants variants{ReadMaster(read, read.Object(module, QStringLiteral("TFrmMaster"))),
                          ReadAbout(read, read.Object(module, QStringLiteral("TAbout")))};
  if (!ours || !read.ok()) {
    return std::nullopt;
  }
  return variants;
}

core::LanguagePreferences systemLanguagePreferences() {
  core::LanguagePreferences preferences;
  for (const QString& language : QLocale::system().uiLanguages()) {
    preferences.ui_languages.push_back(language.toStdString());
  }
  if (!preferences.ui_languages.empty()) {
    preferences.default_language = preferences.ui_languages.front();
  }
  return preferences;
}

WindowVariants chooseWindowVariants(const std::string& executable_path,
                                    const core::LanguagePreferences& preferences) {
  const std::optional<std::string> module = core::FindLanguageModule(executable_path, preferences);
  if (module) {
    QFile file(QString::fromStdString(*module));
    if (file.open(QIODevice::ReadOnly) && file.size() <= kLargestModule) {
      if (auto variants = parseLanguageModule(file.read(kLargestModule + 1))) {
        return *variants;
      }
    }
  }
  return builtInVariants();
}

WindowVariants chooseWindowVariants() {
  try {
    return chooseWindowVariants(platform::ExecutablePath(), systemLanguagePreferences());
  } catch (const platform::IoError&) {
    return builtInVariants();  // no path to look beside
  }
}

}  // namespace tressel::ui
