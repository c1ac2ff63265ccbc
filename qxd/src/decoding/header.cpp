#include "qxd/header.hpp"

#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/reader.hpp"
#include "decoding/field_walk.hpp"
#include "slots/header_walk.hpp"

namespace qxd {

namespace {

std::string ch(std::uint8_t b) {
  std::string s;
  append_utf8(s, b);
  return s;
}

// Sorts one value of a table-of-contents field into its entry.
void sort_toc_value(TocEntry& e, QxdType&& v, bool& saw_offset) {
  switch (v.kind()) {
    case Kind::o: e.offset = *v.get_if<std::uint64_t>(); saw_offset = true; break;
    case Kind::b: e.size = v.get_if<Counted>()->value; break;
    case Kind::n: e.count = *v.get_if<std::uint64_t>(); break;
    case Kind::hp: case Kind::hb: case Kind::hs: e.hash = std::move(v); break;
    case Kind::ge: case Kind::gm: case Kind::gp: case Kind::gd: case Kind::gs: case Kind::gf: case Kind::gr:
      e.signature = std::move(v);
      break;
    case Kind::ke: case Kind::kx: case Kind::kc: case Kind::ka: case Kind::kvf: case Kind::kvs:
      e.key = std::move(v);
      break;
    default: e.other_values.push_back(std::move(v)); break;
  }
}

// One value of a table-of-contents field, as QxdType::parse reads it and
// sort_toc_value sorts it; offset, size and count (the usual values) are read
// as bare numbers without making a value.
QxdResult<void> read_toc_value(base::ByteView d, std::size_t& pos, TocEntry& e, bool& saw_offset) {
  std::uint8_t m = d[pos];
  bool network = m == 'n' && pos + 1 < d.size() && d[pos + 1] >= 'a' && d[pos + 1] <= 'z';
  if (m == 'o' || m == 'b' || (m == 'n' && !network)) {
    ++pos;
    auto v = read_ewe(d, pos);
    if (!v) return std::unexpected(std::move(v.error()));
    if (m == 'o') {
      e.offset = *v;
      saw_offset = true;
    } else if (m == 'b') {
      e.size = *v;
    } else {
      e.count = *v;
    }
    return {};
  }
  auto v = QxdType::parse(d, pos);
  if (!v) return std::unexpected(std::move(v.error()));
  sort_toc_value(e, std::move(*v), saw_offset);
  return {};
}

void finish_toc_entry(TocEntry& e, bool saw_offset) {
  if (!saw_offset) e.offset = e.size = e.count = 0;
}

}  // namespace

TocEntry TocEntry::from_field(QxdField field) {
  TocEntry e;
  e.name = std::move(field.name);
  bool saw_offset = false;
  for (QxdType& v : field.values) sort_toc_value(e, std::move(v), saw_offset);
  finish_toc_entry(e, saw_offset);
  return e;
}

std::expected<QxdHeader, std::string> QxdHeader::parse(base::ByteView d) {
  using R = std::expected<QxdHeader, std::string>;
  auto fail = [](std::string m) -> R { return std::unexpected(std::move(m)); };
  if (d.size() <= 3) return fail("Data too short for QXD header");
  if (std::memcmp(d.data(), qxd_magic, 4) != 0) {
    return fail("Invalid QXD magic number (expected 'R\xC3\x85<', found '" + ch(d[0]) + ch(d[1]) + ch(d[2]) + "')");
  }
  QxdHeader h;
  std::size_t pos = 4;
  auto read = [&](const char* what) -> std::expected<QxdType, std::string> {
    auto v = QxdType::parse(d, pos);
    if (!v) return std::unexpected(base::format("Failed to parse {}: {}", what, v.error().display()));
    return std::move(*v);
  };
  auto version = read("version");
  if (!version) return fail(version.error());
  if (version->kind() != Kind::z) return fail("Expected version (z), got " + version->debug_string());
  h.version = *version->get_if<std::uint64_t>();
  auto compat = read("backward_compat");
  if (!compat) return fail(compat.error());
  if (compat->kind() != Kind::y) return fail("Expected backward_compat (y), got " + compat->debug_string());
  h.backward_compat = *compat->get_if<std::uint64_t>();
  if (h.backward_compat > qxd_format_version) {
    return fail(base::format("File requires QXD v{} but this implementation is v{}", h.backward_compat,
                             qxd_format_version));
  }
  if (h.version < qxd_format_version) {
    return fail(base::format(
        "File is QXD v{} but this build reads v{}+ \xE2\x80\x94 a compat-v{} feature of qxd is required to read this archive",
        h.version, qxd_format_version, h.version));
  }
  auto length = read("header_length");
  if (!length) return fail(length.error());
  if (length->kind() != Kind::b) return fail("Expected header_length (b), got " + length->debug_string());
  if (pos < d.size() && d[pos] == 'l') {
    auto l = read("file_length");
    if (!l) return fail(l.error());
    if (l->kind() != Kind::l) return fail("Expected l value after l marker, got " + l->debug_string());
    h.file_length = l->get_if<Counted>()->value;
  }
  if (pos < d.size() && d[pos] == 'e') {
    auto e = read("creation_time");
    if (!e) return fail(e.error());
    if (e->kind() != Kind::e) return fail("Expected creation_time (e), got " + e->debug_string());
    h.creation_time = std::move(*e);
  }
  const std::size_t hp_at = pos;
  auto hp = read("provenance_hash");
  if (!hp) return fail(hp.error());
  if (hp->kind() != Kind::hp) return fail("Expected provenance_hash (hp), got " + hp->debug_string());
  h.slots.provenance = detail::slot_of(d, hp_at, pos, *hp);
  h.provenance_hash = std::move(*hp);

  auto slot = [&](const char* what, std::optional<QxdType>& into,
                  std::optional<SlotLocation>& where) -> std::expected<void, std::string> {
    if (into) return std::unexpected(base::format("QxdHeader: a second {} value is refused", what));
    const std::size_t at = pos;
    auto v = read(what);
    if (!v) return std::unexpected(v.error());
    where = detail::slot_of(d, at, pos, *v);
    into = std::move(*v);
    return {};
  };
  while (pos < d.size()) {
    std::uint8_t b = d[pos];
    if (b == '>') {
      ++pos;
      break;
    }
    std::expected<void, std::string> ok;
    switch (b) {
      case 'g': ok = slot("signature", h.signature, h.slots.signature); break;
      case 'h': ok = slot("rolling_hash", h.rolling_hash, h.slots.rolling); break;
      case 'k': ok = slot("signer_pubkey", h.signer_pubkey, h.slots.signer_key); break;
      case 'n': {
        auto n = read("field_count");
        if (!n) ok = std::unexpected(n.error());
        break;
      }
      case '(': {
        // Read straight into the entry, with no field gathered first. (A local entry:
        // emplace_back would zero the whole entry before constructing it.)
        if (h.toc.empty()) h.toc.reserve(std::clamp<std::size_t>((d.size() - pos) / 16, 4, 32));
        TocEntry e;
        bool saw_offset = false;
        std::string_view name;
        auto f = detail::walk_field(d, pos, name, [&](base::ByteView data, std::size_t& at) {
          return read_toc_value(data, at, e, saw_offset);
        });
        if (!f) return fail("Failed to parse header field: " + f.error());
        e.name = name;
        finish_toc_entry(e, saw_offset);
        h.toc.push_back(std::move(e));
        break;
      }
      default: {
        auto v = QxdType::parse(d, pos);
        if (!v) return fail(base::format("Failed to parse unknown type at byte {}: {}", pos, v.error().display()));
        break;
      }
    }
    if (!ok) return fail(ok.error());
  }
  h.header_length = pos;
  return h;
}

std::expected<std::optional<std::size_t>, std::string> toc_body_at(const TocEntry& e, base::ByteView d,
                                                                  std::uint64_t header_length) {
  if (e.size == 0 && e.count == 0) {
    auto ok = validate_qxd_name(e.name);
    if (!ok) return std::unexpected(base::format("QxdHeader: TOC names an invalid section: {}", ok.error()));
    return std::nullopt;
  }
  std::uint64_t at = e.offset != 0 ? e.offset : header_length;
  if (!(at < d.size() && d[static_cast<std::size_t>(at)] == '[')) {
    return std::unexpected(base::format(
        "QxdHeader: TOC names section '{}' at offset {} but no body starts there (truncated?)", e.name, at));
  }
  return static_cast<std::size_t>(at);
}

std::expected<void, std::string> check_toc_body_name(const TocEntry& e, std::string_view body_name) {
  if (!body_name.empty()) return {};
  return detail::check_read_name("QxdSection: Invalid section name", e.name);
}

std::expected<std::vector<QxdSection>, std::string> parse_toc_sections(const std::vector<TocEntry>& toc,
                                                                       base::ByteView d,
                                                                       std::uint64_t header_length) {
  std::vector<QxdSection> out;
  out.reserve(toc.size());
  for (const TocEntry& e : toc) {
    auto at = toc_body_at(e, d, header_length);
    if (!at) return std::unexpected(std::move(at.error()));
    if (!*at) {
      out.emplace_back(e.name);
      continue;
    }
    std::size_t pos = **at;
    auto s = QxdSection::parse(d, pos);
    if (!s) return std::unexpected(s.error());
    if (auto ok = check_toc_body_name(e, s->name); !ok) return std::unexpected(std::move(ok.error()));
    if (s->name.empty()) s->name = e.name;
    out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace qxd
