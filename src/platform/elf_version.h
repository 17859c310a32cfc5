#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/file_version.h"

namespace tressel::platform {

// The ELF note that carries it: owner "Tressel", type 1, the two words as its
// descriptor (cmake/TresselVersion.cmake writes it).
inline constexpr std::string_view kVersionNoteOwner = "Tressel";
inline constexpr std::uint32_t kVersionNoteType = 1;

// Reads up to buffer.size() bytes at an offset and returns how many it got.
using ReadAtFn = std::function<std::size_t(std::uint64_t offset, std::span<std::byte> buffer)>;

// Finds the version note in an ELF file of `file_size` bytes. Throws IoError:
// kErrorNotExecutable when the file is no well-formed ELF file, kErrorNoVersionData when it holds
// no version note; a failing read passes its own error through.
FileVersion ReadElfVersion(std::uint64_t file_size, const ReadAtFn& read_at);

}  // namespace tressel::platform
