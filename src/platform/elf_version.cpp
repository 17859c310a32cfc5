/*
 * Looks through the notes of an ELF file for one note and returns the two 32-bit words it carries.
 * ReadElfVersion settles width and byte order from the first 16 bytes, gathers note regions from
 * the section headers, or from the program headers if those yield none, and scans the regions in
 * turn until one matches. File bytes come in through ElfBytes, which checks ranges against the
 * file size; its byte order must be set before the first Word call.
 */
#include "platform/elf_version.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/io_error.h"

namespace tressel::platform {

namespace {

constexpr std::uint32_t kSectionTypeNote = 7;     // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4;     // PT_NOTE
constexpr std::uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX
// No note region of ours is anywhere near this; a larger one is damage.
constexpr std::uint64_t kLargestNoteRegion = 1 << 20;
// Caps the section count, which may come from a 32- or 64-bit field. With a 16-bit entry size the
// table then stays below 4 GiB (65535 * 65536), so entry_size * count cannot wrap.
constexpr std::uint64_t kMostHeaders = 1 << 16;

[[noreturn]] void Malformed() {
  throw IoError(kErrorNotExecutable, "no well-formed executable");
}

// Bytes read from the file, decoded in the file's own byte order.
class ElfBytes {
 public:
  // Keeps a reference to read_at, not a copy, so the callable must outlive this object.
  ElfBytes(std::uint64_t file_size, const ReadAtFn& read_at)
      : file_size_(file_size), read_at_(read_at) {}

  std::vector<std::byte> Read(std::uint64_t offset, std::uint64_t size) const {
    // Subtracting avoids a sum that could wrap. In a file of 100 bytes, offset 96 with size 8
    // fails because 8 > 4. The test also comes before the allocation, so a damaged size cannot ask
    // for more than the file's length.
    if (offset > file_size_ || size > file_size_ - offset) {
      Malformed();
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    if (read_at_(offset, bytes) != bytes.size()) {
      Malformed();
    }
    return bytes;
  }

  void SetBigEndian(bool big) { big_endian_ = big; }

  // Builds the value from its most significant byte down, so only the index depends on byte order:
  // little-endian bytes 34 12 are taken as 12, then 34, giving 0x1234. Widths up to 8 fit.
  std::uint64_t Word(std::span<const std::byte> bytes, std::size_t at, std::size_t width) const {
    if (at + width > bytes.size()) {
      Malformed();
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t index = big_endian_ ? at + i : at + width - 1 - i;
      value = (value << 8) | std::to_integer<std::uint64_t>(bytes[index]);
    }
    return value;
  }

 private:
  std::uint64_t file_size_;
  const ReadAtFn& read_at_;
  bool big_endian_ = false;
};

struct Region {
  std::uint64_t offset;
  std::uint64_t size;
};

// Field offsets and widths of the 32- and 64-bit forms.
struct Layout {
  bool wide;
  std::size_t Address() const { return wide ? 8 : 4; }
};

std::optional<FileVersion> FindInNotes(const ElfBytes& elf, std::span<const std::byte> notes) {
  std::size_t at = 0;
  while (at + 12 <= notes.size()) {
    const std::uint64_t name_size = elf.Word(notes, at, 4);
    const std::uint64_t desc_size = elf.Word(notes, at + 4, 4);
    const std::uint64_t type = elf.Word(notes, at + 8, 4);
    const std::uint64_t name_at = at + 12;
    // Name and descriptor are each padded to 4 bytes, and 32-bit sizes cannot wrap these 64-bit
    // sums. For our note, 8 and 8 bytes after the 12-byte header put next at at + 28.
    const std::uint64_t desc_at = name_at + ((name_size + 3) & ~std::uint64_t{3});
    const std::uint64_t next = desc_at + ((desc_size + 3) & ~std::uint64_t{3});
    // Must precede the name comparison, which reads notes directly without Word's bounds check.
    if (next > notes.size()) {
      Malformed();
    }
    const bool ours = name_size == kVersionNoteOwner.size() + 1 && desc_size == 8 &&
                      type == kVersionNoteType &&
                      std::string_view(reinterpret_cast<const char*>(notes.data() + name_at),
                                       kVersionNoteOwner.size()) == kVersionNoteOwner;
    if (ours) {
      return FileVersion{static_cast<std::uint32_t>(elf.Word(notes, desc_at, 4)),
                         static_cast<std::uint32_t>(elf.Word(notes, desc_at + 4, 4))};
    }
    at = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

// The note regions named by the section headers.
std::vector<Region> NoteSections(const ElfBytes& elf, std::span<const std::byte> header,
                                 Layout layout) {
  const std::size_t a = layout.Address();
  const std::uint64_t table = elf.Word(header, layout.wide ? 40 : 32, a);
  const std::size_t entry_at = layout.wide ? 58 : 46;
  const std::uint64_t entry_size = elf.Word(header, entry_at, 2);
  std::uint64_t count = elf.Word(header, entry_at + 2, 2);
  std::vector<Region> regions;
  if (table == 0) {
    return regions;
  }
  // Larger entries are accepted, since the walk steps by entry_size; smaller ones would not hold
  // the fields read below.
  if (entry_size < (layout.wide ? 64u : 40u)) {
    Malformed();
  }
  if (count == 0) {
    // More sections than the header field holds: the first entry's size has the count.
    const auto first = elf.Read(table, entry_size);
    count = elf.Word(first, layout.wide ? 32 : 20, a);
  }
  if (count > kMostHeaders) {
    Malformed();
  }
  const auto entries = elf.Read(table, entry_size * count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * entry_size);
    if (elf.Word(entries, at + 4, 4) != kSectionTypeNote) {
      continue;
    }
    const std::size_t offset_at = layout.wide ? 24 : 16;
    regions.push_back(
        {elf.Word(entries, at + offset_at, a), elf.Word(entries, at + offset_at + a, a)});
  }
  return regions;
}

// The note regions named by the program headers, for a file without sections.
std::vector<Region> NoteSegments(const ElfBytes& elf, std::span<const std::byte> header,
                                 Layout layout) {
  const std::size_t a = layout.Address();
  const std::uint64_t table = elf.Word(header, layout.wide ? 32 : 28, a);
  const std::size_t entry_at = layout.wide ? 54 : 42;
  const std::uint64_t entry_size = elf.Word(header, entry_at, 2);
  const std::uint64_t count = elf.Word(header, entry_at + 2, 2);
  std::vector<Region> regions;
  if (table == 0 || count == 0) {
    return regions;
  }
  // A count of 0xFFFF means that the real count is stored elsewhere; such a file is refused, not
  // looked up.
  if (entry_size < (layout.wide ? 56u : 32u) || count == kExtendedIndex) {
    Malformed();
  }
  const auto entries = elf.Read(table, entry_size * count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * entry_size);
    if (elf.Word(entries, at, 4) != kSegmentTypeNote) {
      continue;
    }
    // p_offset and p_filesz.
    const std::size_t offset_at = layout.wide ? 8 : 4;
    const std::size_t size_at = layout.wide ? 32 : 16;
    regions.push_back({elf.Word(entries, at + offset_at, a), elf.Word(entries, at + size_at, a)});
  }
  return regions;
}

}  // namespace

FileVersion ReadElfVersion(std::uint64_t file_size, const ReadAtFn& read_at) {
  ElfBytes elf(file_size, read_at);
  // 52 bytes is the 32-bit header; a 64-bit file shorter than 64 fails in the header read below.
  if (file_size < 52) {
    Malformed();
  }
  const auto ident = elf.Read(0, 16);
  const bool magic = ident[0] == std::byte{0x7F} && ident[1] == std::byte{'E'} &&
                     ident[2] == std::byte{'L'} && ident[3] == std::byte{'F'};
  const auto elf_class = std::to_integer<int>(ident[4]);
  const auto byte_order = std::to_integer<int>(ident[5]);
  if (!magic || (elf_class != 1 && elf_class != 2) || (byte_order != 1 && byte_order != 2)) {
    Malformed();
  }
  const Layout layout{elf_class == 2};
  elf.SetBigEndian(byte_order == 2);
  const auto header = elf.Read(0, layout.wide ? 64 : 52);

  std::vector<Region> regions = NoteSections(elf, header, layout);
  // Only a file with no note sections at all gets here; note sections without our note do not lead
  // to the segments.
  if (regions.empty()) {
    regions = NoteSegments(elf, header, layout);
  }
  for (const Region& region : regions) {
    if (region.size > kLargestNoteRegion) {
      Malformed();
    }
    const auto notes = elf.Read(region.offset, region.size);
    if (const auto version = FindInNotes(elf, notes)) {
      return *version;
    }
  }
  throw IoError(kErrorNoVersionData, "no version data in the executable");
}

}  // namespace tressel::platform
