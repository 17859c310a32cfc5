#include "ui/hotkeys/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <optional>
#include <utility>

#include "ui/hotkeys/background_clipboard.h"

namespace tressel::ui {

namespace {

// Plain text in any charset. Qt's text() would also make text of a file list (a file
// manager's Copy), which is no text the user copied.
bool holdsPlainText(const QMimeData& data) {
  const QStringList formats = data.formats();
  return std::any_of(formats.begin(), formats.end(), [](const QString& format) {
    return format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;"));
  });
}

}  // namespace

// Qt's clipboard never fails to open on X11 (an owner that does not answer gives an
// empty text), so this never throws core::ClipboardError there.
std::string QtClipboard::Text() {
  // On Wayland Qt sees the clipboard only while a window of ours has the focus. What
  // this program copied itself Qt has at hand; asked for it through data-control,
  // the answer would need this very thread to serve it.
  if (!QGuiApplication::clipboard()->ownsClipboard()) {
    if (std::optional<std::string> text = backgroundClipboardText()) {
      return *std::move(text);
    }
  }
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !holdsPlainText(*data)) {
    return {};
  }
  return data->text().toStdString();
}

}  // namespace tressel::ui
