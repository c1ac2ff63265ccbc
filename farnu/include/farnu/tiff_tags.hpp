#pragma once
// Reading the directories and tag values of a TIFF or DNG file by position. Every
// reader is told the file's byte order; nothing is allocated for a value before
// the file is known to hold it (a count can announce far more than the file has).
// Malformed values read as none; only a directory that cannot be read is an error.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/container/positioned_file.hpp"

namespace farnu {

// TIFF field types.
enum class TiffType : std::uint16_t {
  byte = 1,
  ascii = 2,
  short_ = 3,
  long_ = 4,
  rational = 5,
  undefined = 7,
  srational = 10,
};

inline std::uint16_t tiff_u16(const std::uint8_t* p, bool big_endian) {
  return big_endian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
inline std::uint32_t tiff_u32(const std::uint8_t* p, bool big_endian) {
  return big_endian ? base::load_u32_be(p) : base::load_u32_le(p);
}

// One kept directory entry.
struct IfdEntry {
  std::uint16_t tag = 0;
  std::uint64_t entry_offset = 0;       // file offset of the entry's 12 bytes
  std::uint32_t count = 0;
  std::array<std::uint8_t, 4> value{};  // the value-or-offset field as stored (file order)
  std::uint16_t type = 0;
  friend bool operator==(const IfdEntry&, const IfdEntry&) = default;

  bool is(TiffType t) const { return type == static_cast<std::uint16_t>(t); }
  // The value field read as a file offset.
  std::uint32_t offset(bool big_endian) const { return tiff_u32(value.data(), big_endian); }
};

// The entries of the directory at `offset` whose tags are in `wanted`, in file
// order. A read that fails gives "read at {offset}: {system error}".
std::expected<std::vector<IfdEntry>, std::string> read_ifd_entries(const qxd::PositionedFile& file,
                                                                   std::uint64_t offset, bool big_endian,
                                                                   std::span<const std::uint16_t> wanted);

// The count bytes of a BYTE, ASCII or UNDEFINED value (count above 0): from the
// value field when they fit in it, else from the file at its offset.
std::optional<base::Bytes> read_tag_bytes(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian);
// read_tag_bytes as UTF-8 (invalid sequences replaced), trailing U+0000 removed and
// white space trimmed at both ends.
std::optional<std::string> read_tag_text(const IfdEntry& entry, const qxd::PositionedFile& file,
                                         bool big_endian);
// read_tag_text of an ASCII value only.
std::optional<std::string> read_tag_ascii(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian);
// Three RATIONALs (degrees, minutes, seconds) as decimal degrees; a part whose
// denominator is 0 counts as 0.
std::optional<double> read_gps_coordinate(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian);

// The entries of a directory held in memory still to be looked at: indices
// next..end of the directory at `dir_offset` in `bytes`.
struct EntryRange {
  std::size_t next = 0;
  std::size_t end = 0;
};
// The first SHORT of the first Orientation entry (tag 274, type SHORT) in the range;
// entries that reach past `bytes` are skipped. The range moves past the entry found.
std::optional<std::uint16_t> find_exif_orientation(EntryRange& range, std::uint64_t dir_offset,
                                                   base::ByteView bytes, bool little_endian);

}  // namespace farnu
