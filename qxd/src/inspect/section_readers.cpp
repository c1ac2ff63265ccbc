/*
 * Reads the fields of a section body and supplies small text helpers for drawing them. There are
 * two readers: one runs until the closing bracket, the other reads as many fields as the table
 * entry states. Both step over the opening bracket and an optional name before the fields, and
 * both return an error text in place of the fields read so far when one fails to parse.
 */
#include "qxd/inspect/section_readers.hpp"

#include <cstdio>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/inspect/spans.hpp"

namespace qxd {
namespace {

// Past "[" at `pos`: a name value when the body carries one, and the two values
// after it (its count and length), which the reader does not need. A body that
// opens on a field or closes at once carries none.
std::expected<void, std::string> skip_section_name(base::ByteView bytes, std::size_t& pos) {
  // The bounds test comes first because the other two read bytes[pos]. Running out of bytes is not
  // an error here; the calling reader deals with it.
  if (pos >= bytes.size() || bytes[pos] == '(' || bytes[pos] == ']') return {};
  auto name = QxdType::parse(bytes, pos);
  if (!name) return std::unexpected("Failed to parse section name: " + name.error().display());
  if (name->kind() != Kind::d) return std::unexpected(std::string("Expected d type for section name"));
  // The results are dropped on purpose of position alone: a failed parse is not reported here, and
  // the field loop carries on from wherever pos stands.
  for (int i = 0; i < 2; ++i) (void)QxdType::parse(bytes, pos);
  return {};
}

}  // namespace

SectionRead read_section_to_close(base::ByteView bytes, std::uint64_t offset) {
  if (offset >= bytes.size()) return std::unexpected(std::string("Offset beyond file length"));
  auto pos = static_cast<std::size_t>(offset);
  if (bytes[pos] != '[') return std::unexpected(std::string("Expected '[' at section start"));
  ++pos;
  if (auto named = skip_section_name(bytes, pos); !named) return std::unexpected(std::move(named.error()));
  std::vector<QxdField> fields;
  // Reaching the end of the bytes also ends the loop, so a body without a closing bracket gives
  // the fields read up to there.
  while (pos < bytes.size() && bytes[pos] != ']') {
    auto field = QxdField::parse(bytes, pos);
    if (!field) return std::unexpected(std::move(field.error()));
    fields.push_back(std::move(*field));
  }
  return fields;
}

SectionRead read_section_counted(base::ByteView bytes, const TocEntry& entry) {
  const std::uint64_t length = bytes.size();
  const auto beyond = [&] { return std::unexpected(base::format("Offset {} beyond file length {}", entry.offset, length)); };
  if (entry.offset >= length) return beyond();
  auto pos = static_cast<std::size_t>(entry.offset);
  // One '>' may stand before the bracket. The bound is tested again because pos has moved, and
  // bytes[pos] is read next.
  if (bytes[pos] == '>') {
    ++pos;
    if (pos >= bytes.size()) return beyond();
  }
  if (bytes[pos] != '[') {
    std::string found;
    // The byte goes into the message as a character as well as in hex. It may be a control
    // character, so a caller must escape the message before showing it.
    append_utf8(found, bytes[pos]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", unsigned{bytes[pos]});
    return std::unexpected(base::format("Expected '[' at offset {}, found {} ('{}')", pos, std::string_view(hex, 2), found));
  }
  ++pos;
  if (auto named = skip_section_name(bytes, pos); !named) return std::unexpected(std::move(named.error()));
  std::vector<QxdField> fields;
  // The entry's count ends this loop, not a closing bracket. Running out of bytes first is an
  // error that names the field index, counted from 0.
  for (std::uint64_t i = 0; i < entry.count; ++i) {
    if (pos >= bytes.size()) return std::unexpected(base::format("Unexpected end of file at field {}/{}", i, entry.count));
    auto field = QxdField::parse(bytes, pos);
    if (!field) return std::unexpected(base::format("Field {}: {}", i, field.error()));
    fields.push_back(std::move(*field));
  }
  return fields;
}

// The pointers refer into entries, so that vector must outlive the result and must not be resized
// meanwhile.
std::vector<const TocEntry*> sized_toc_entries(const std::vector<TocEntry>& entries) {
  std::vector<const TocEntry*> out;
  for (const TocEntry& e : entries) {
    if (e.size != 0) out.push_back(&e);
  }
  return out;
}

std::string field_branch() {
  std::string out;
  append_styled_rgb(out, "\u251C", palette::frame());
  append_styled_rgb(out, "\u2500", palette::frame());
  return out;
}

std::string last_field_branch() {
  std::string out;
  append_styled_rgb(out, "\u2570", palette::frame());
  append_styled_rgb(out, "\u2500", palette::frame());
  return out;
}

// The views point into text. A final line feed adds no empty line: "a\nb\n" gives a and b, while
// "a\n\nb" keeps the empty line between them. Empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t cut = text.find('\n', at);
    if (cut == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, cut - at));
    at = cut + 1;
  }
  return lines;
}

std::vector<std::string> hex_byte_texts(base::ByteView bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> out;
  const std::size_t n = std::min(count, bytes.size());
  out.reserve(n);
  // The braces hold two characters, so each string is one byte in hex, 0x4F giving "4F".
  for (std::size_t i = 0; i < n; ++i) out.push_back({kHex[bytes[i] >> 4], kHex[bytes[i] & 15]});
  return out;
}

}  // namespace qxd
