#include "platform/directory.h"

namespace tressel::platform {

std::vector<std::string> EntryNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (std::optional<DirectoryReader> reader = DirectoryReader::Open(folder)) {
    while (reader->Next()) {
      names.emplace_back(reader->Name());
    }
  }
  return names;
}

}  // namespace tressel::platform
