/*
 * Steps through the leading header values by parsing each one and moving a position along, then
 * describes a parsed value's payload as a slot counted back from the value's end. Errors are plain
 * text, put into the wording the caller passes.
 */
#include "header_walk.hpp"

#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/header.hpp"

namespace qxd::detail {

std::expected<QxdType, std::string> read_value(base::ByteView doc, std::size_t& pos) {
  auto v = QxdType::parse(doc, pos);
  if (!v) return std::unexpected(v.error().display());
  return std::move(*v);
}

std::expected<std::size_t, std::string> walk_header_prefix(base::ByteView doc, const PrefixWords& words) {
  if (words.too_small && doc.size() < 4) return std::unexpected(std::string(words.too_small));
  // The compare reads four bytes, so a table that sets bad_magic must also set too_small.
  if (words.bad_magic && std::memcmp(doc.data(), qxd_magic, 4) != 0) {
    return std::unexpected(std::string(words.bad_magic));
  }
  // Without a length check a short document is read from its end, which fails.
  std::size_t pos = std::min<std::size_t>(4, doc.size());
  // These three values are required and read in this order, but their kinds are not checked.
  for (const char* what : {words.version, words.backward, words.header_len}) {
    auto v = read_value(doc, pos);
    if (!v) return std::unexpected(base::format(what, v.error()));
  }
  if (pos < doc.size() && doc[pos] == 'l') {
    auto v = read_value(doc, pos);
    if (!v) return std::unexpected(base::format(words.file_len, v.error()));
  }
  // The result can equal doc.size(), so callers must test it before indexing.
  return skip_creation_time(doc, pos);
}

// With end at 72 and a payload of 32 bytes, the offset is 40. A payload of length 0 counts as
// empty.
SlotLocation slot_ending_at(base::ByteView doc, std::size_t marker_pos, std::size_t end, std::size_t payload_len) {
  auto payload = doc.subspan(end - payload_len, payload_len);
  bool empty = std::all_of(payload.begin(), payload.end(), [](std::uint8_t x) { return x == 0; });
  return SlotLocation{marker_pos, end - payload_len, payload_len, empty};
}

// A value without a byte payload gets length 0 and an offset equal to end.
SlotLocation slot_of(base::ByteView doc, std::size_t marker_pos, std::size_t end, const QxdType& value) {
  const auto* b = value.bytes_payload();
  return slot_ending_at(doc, marker_pos, end, b ? b->size() : 0);
}

// Needs pos inside doc. A byte of 0x6B is shown as 6B and 'k'.
std::string found_byte_text(const char* what, base::ByteView doc, std::size_t pos) {
  static constexpr char hexdigits[] = "0123456789ABCDEF";
  const std::uint8_t byte = doc[pos];
  std::string out = base::format("{} at position {}. Found byte: 0x", what, pos);
  out.push_back(hexdigits[byte >> 4]);
  out.push_back(hexdigits[byte & 15]);
  out += " ('";
  append_utf8(out, byte);
  out += "')";
  return out;
}

}  // namespace qxd::detail

namespace qxd {

// Returns pos unchanged when no e value starts there.
std::expected<std::size_t, std::string> skip_creation_time(base::ByteView doc, std::size_t pos) {
  if (pos < doc.size() && doc[pos] == 'e') {
    auto v = detail::read_value(doc, pos);
    if (!v) return std::unexpected(base::format("creation_time: {}", v.error()));
  }
  return pos;
}

}  // namespace qxd
