#pragma once

#include <QStringList>
#include <optional>

class QMimeData;

namespace tressel::ui {

// The files and folders that dragged data names, spelled as the file dialog and
// the folder browser report them: absolute, without "." or ".." parts, doubled
// separators or a trailing separator (except the root's own), in the platform's
// separators.
struct DroppedPaths {
  QStringList files;    // entries that exist and are no folders
  QStringList folders;  // folders that exist
};

// What `data` names; nullopt unless it carries at least one URL and every one of
// them is a local file or folder that exists. Plain text is no path, even when it
// reads like one.
std::optional<DroppedPaths> droppedPaths(const QMimeData& data);

}  // namespace tressel::ui
