#pragma once

#include <string>

#include "platform/file_version.h"

namespace tressel::core {

// "major.minor" of a file version: the high and the low 16 bits of its first word,
// as unsigned decimals.
std::string VersionText(const platform::FileVersion& version);

// The version text of the executable file at `path`. Throws OsError.
std::string FileVersionTextOf(const std::string& path);

// The version text of the running program's own executable file. Throws OsError.
std::string FileVersionText();

}  // namespace tressel::core
