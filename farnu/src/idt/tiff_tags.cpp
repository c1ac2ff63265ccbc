/*
 * Reads TIFF directories and the values their entries point to. read_ifd_entries keeps the wanted
 * entries with their four value bytes undecoded, and the other readers then interpret those bytes
 * as data or as an offset, depending on type and count. A directory that cannot be read is an
 * error with a message, while a single value that cannot be read is just empty.
 * find_exif_orientation works apart from these, on bytes already in memory.
 */
#include "farnu/tiff_tags.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/utf8.hpp"

namespace farnu {

namespace {

constexpr std::size_t kEntrySize = 12;
constexpr std::uint16_t kOrientationTag = 274;

std::expected<base::Bytes, std::string> read_exactly(const qxd::PositionedFile& file, std::uint64_t offset,
                                                     std::uint64_t n) {
  auto bytes = qxd::read_span_at(file, offset, n);
  if (!bytes) return std::unexpected(base::format("read at {}: {}", offset, bytes.error()));
  return bytes;
}

std::string clean_tag_text(const base::Bytes& bytes) {
  std::string text = base::utf8_lossy(base::as_chars(bytes));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Trimming comes after the NULs are gone, as white space in front of a terminator is not at the
  // end until then.
  return std::string(base::trim_white_space(text));
}

}  // namespace

// The result keeps file order and repeated tags, which callers rely on when a later entry is to
// win. The order of the wanted list has no effect.
std::expected<std::vector<IfdEntry>, std::string> read_ifd_entries(const qxd::PositionedFile& file,
                                                                   std::uint64_t offset, bool big_endian,
                                                                   std::span<const std::uint16_t> wanted) {
  auto head = read_exactly(file, offset, 2);
  if (!head) return std::unexpected(std::move(head.error()));
  const std::uint16_t count = tiff_u16(head->data(), big_endian);
  std::vector<IfdEntry> kept;
  if (count == 0) return kept;
  // The count has 16 bits, so this reads at most 65535 * 12 = 786420 bytes.
  auto body = read_exactly(file, offset + 2, std::uint64_t{count} * kEntrySize);
  if (!body) return std::unexpected(std::move(body.error()));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = body->data() + kEntrySize * i;
    const std::uint16_t tag = tiff_u16(e, big_endian);
    if (std::find(wanted.begin(), wanted.end(), tag) == wanted.end()) continue;
    // An entry is tag at 0, type at 2, count at 4 and value at 8. The value bytes stay in file
    // order because their meaning depends on the type.
    IfdEntry entry{.tag = tag,
                   .entry_offset = offset + 2 + kEntrySize * i,
                   .count = tiff_u32(e + 4, big_endian),
                   .value = {e[8], e[9], e[10], e[11]},
                   .type = tiff_u16(e + 2, big_endian)};
    kept.push_back(entry);
  }
  return kept;
}

std::optional<base::Bytes> read_tag_bytes(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian) {
  if (!entry.is(TiffType::byte) && !entry.is(TiffType::ascii) && !entry.is(TiffType::undefined)) {
    return std::nullopt;
  }
  if (entry.count == 0) return std::nullopt;
  // These types take one byte per element, so up to four fit in the entry itself; from five on,
  // the field holds a file offset instead.
  if (entry.count <= 4) return base::Bytes(entry.value.begin(), entry.value.begin() + entry.count);
  auto bytes = qxd::read_span_at(file, entry.offset(big_endian), entry.count);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> read_tag_text(const IfdEntry& entry, const qxd::PositionedFile& file,
                                         bool big_endian) {
  auto bytes = read_tag_bytes(entry, file, big_endian);
  if (!bytes) return std::nullopt;
  return clean_tag_text(*bytes);
}

std::optional<std::string> read_tag_ascii(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian) {
  if (!entry.is(TiffType::ascii)) return std::nullopt;
  return read_tag_text(entry, file, big_endian);
}

// Returns an unsigned angle; the hemisphere is a separate tag, which walk_gps applies.
std::optional<double> read_gps_coordinate(const IfdEntry& entry, const qxd::PositionedFile& file,
                                          bool big_endian) {
  if (!entry.is(TiffType::rational) || entry.count != 3) return std::nullopt;
  auto bytes = qxd::read_span_at(file, entry.offset(big_endian), 24);
  if (!bytes) return std::nullopt;
  double degrees = 0.0;
  constexpr double kScale[] = {1.0, 60.0, 3600.0};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t num = tiff_u32(bytes->data() + 8 * i, big_endian);
    const std::uint32_t den = tiff_u32(bytes->data() + 8 * i + 4, big_endian);
    // Degrees, minutes and seconds add up: 48/1, 30/1 and 36/1 give 48 + 0.5 + 0.01 = 48.51. A
    // part with a zero denominator adds nothing.
    if (den != 0) degrees += static_cast<double>(num) / static_cast<double>(den) / kScale[i];
  }
  return degrees;
}

// The range is a cursor owned by the caller. It moves past an entry before that entry is examined,
// so after a match a further call goes on with the next one.
std::optional<std::uint16_t> find_exif_orientation(EntryRange& range, std::uint64_t dir_offset,
                                                   base::ByteView bytes, bool little_endian) {
  const bool big_endian = !little_endian;
  while (range.next < range.end) {
    const std::size_t i = range.next++;
    // Tag, type and the first SHORT of the value: the first 10 of the entry's 12 bytes.
    if (dir_offset > bytes.size() || i > bytes.size() / kEntrySize) {
      range.next = range.end;  // this entry and every later one lie past the bytes
      break;
    }
    const std::uint64_t at = dir_offset + 2 + kEntrySize * std::uint64_t{i};
    // Ten bytes are enough, so a last entry cut short after its value's first two bytes still
    // counts.
    if (at > bytes.size() || bytes.size() - at < 10) continue;
    const std::uint8_t* e = bytes.data() + at;
    if (tiff_u16(e, big_endian) == kOrientationTag &&
        tiff_u16(e + 2, big_endian) == static_cast<std::uint16_t>(TiffType::short_)) {
      // A SHORT fills the front of the value field in either byte order; big-endian 00 06 00 00 is
      // 6. The number is returned unchecked, and orientation_view_transform sorts out the range.
      return tiff_u16(e + 8, big_endian);
    }
  }
  return std::nullopt;
}

}  // namespace farnu
