/*
 * Reads an archive's header and then the sections its table of contents names. QxdHeader::parse
 * takes a fixed run of leading values, then signature, hash, key and table entries up to ">". Each
 * entry is checked once but kept only as a position, and TocList reads it again from the bytes
 * when asked. parse_toc_sections turns those entries into sections. Header, entries and iterators
 * refer to the caller's bytes, which must outlive them.
 */
#include "qxd/header.hpp"

#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/reader.hpp"
#include "qxd/value_view.hpp"
#include "decoding/field_walk.hpp"
#include "signing/egg_walk.hpp"
#include "slots/header_walk.hpp"
#include "decoding/read_steps.hpp"

namespace qxd {

namespace {

using detail::ch;

// The kinds an entry keeps apart from its other values.
bool sorted_kind(Kind k) {
  // Must list the same kinds as the cases of sort_toc_value: the ones that function counts as
  // others are the ones TocValues has to yield.
  switch (k) {
    case Kind::o: case Kind::b: case Kind::n:
    case Kind::hp: case Kind::hb: case Kind::hs:
    case Kind::ge: case Kind::gm: case Kind::gp: case Kind::gd: case Kind::gs: case Kind::gf: case Kind::gr:
    case Kind::ke: case Kind::kx: case Kind::kc: case Kind::ka: case Kind::kvf: case Kind::kvs:
      return true;
    default: return false;
  }
}

// What an entry's reading gathers besides the entry itself.
struct EntryRead {
  // Without an offset, read_into clears size and count too.
  bool saw_offset = false;
  std::size_t values_at = 0;  // the first value, once one is read
  bool any_value = false;
  std::size_t others = 0;
};

// Sorts one value of a table-of-contents field into its entry.
void sort_toc_value(TocEntry& e, const ValueView& v, EntryRead& r) {
  // When a kind group occurs twice in one entry, the last value wins.
  switch (v.kind()) {
    case Kind::o: e.offset = *v.count(Kind::o); r.saw_offset = true; break;
    case Kind::b: e.size = *v.count(Kind::b); break;
    case Kind::n: e.count = *v.count(Kind::n); break;
    case Kind::hp: case Kind::hb: case Kind::hs: e.hash = v; break;
    case Kind::ge: case Kind::gm: case Kind::gp: case Kind::gd: case Kind::gs: case Kind::gf: case Kind::gr:
      e.signature = v;
      break;
    case Kind::ke: case Kind::kx: case Kind::kc: case Kind::ka: case Kind::kvf: case Kind::kvs:
      e.key = v;
      break;
    // Only counted here; TocValues finds the value again by walking the field's bytes.
    default: ++r.others; break;
  }
}

// One value of a table-of-contents field, as QxdType::parse reads it and
// sort_toc_value sorts it; offset, size and count (the usual values) are read
// as bare numbers without making a view.
QxdResult<void> read_toc_value(base::ByteView d, std::size_t& pos, TocEntry& e, EntryRead& r) {
  // Taken from the first value of whatever kind, since the range given to TocValues must cover
  // them all.
  if (!r.any_value) {
    r.any_value = true;
    r.values_at = pos;
  }
  // walk_field calls this only with pos inside the data, so the byte can be read unchecked.
  std::uint8_t m = d[pos];
  // "n" followed by a lowercase letter marks another kind, not a count, and has to go through the
  // full value reader.
  bool network = m == 'n' && pos + 1 < d.size() && d[pos + 1] >= 'a' && d[pos + 1] <= 'z';
  if (m == 'o' || m == 'b' || (m == 'n' && !network)) {
    ++pos;
    auto v = read_ewe(d, pos);
    if (!v) return std::unexpected(std::move(v.error()));
    if (m == 'o') {
      e.offset = *v;
      r.saw_offset = true;
    } else if (m == 'b') {
      e.size = *v;
    } else {
      e.count = *v;
    }
    return {};
  }
  auto v = read_value_view(d, pos);
  if (!v) return std::unexpected(std::move(v.error()));
  sort_toc_value(e, *v, r);
  return {};
}

// The slot of a value that ends at `end`: its payload when it is a byte array.
SlotLocation slot_of_view(base::ByteView d, std::size_t marker_pos, std::size_t end, const ValueView& v) {
  const bool bytes = kind_shape(v.kind()) == Shape::bytes;
  return detail::slot_ending_at(d, marker_pos, end, bytes ? v.payload().size() : 0);
}

// The eggs of a gm value at `slot`, when the list reads and they fit.
std::optional<EggLocations> egg_locations(base::ByteView d, const SlotLocation& slot) {
  EggLocations out;
  bool fits = true;
  const base::ByteView list = d.subspan(slot.offset, slot.len);
  auto walked = detail::walk_egg_list(list, [&](std::uint8_t scheme, base::ByteView signature) {
    // A list with more eggs than fit gives no locations at all rather than the first few.
    if (out.count == EggLocations::kMax) {
      fits = false;
      return;
    }
    // The signature is a view into the list, so the pointer difference is its place there; adding
    // slot.offset makes it a place in d. For a slot at 200 and a signature 12 bytes in, that is
    // 212.
    out.eggs[out.count++] =
        EggLocation{scheme, slot.offset + static_cast<std::size_t>(signature.data() - list.data()), signature.size()};
  });
  if (!walked || !fits) return std::nullopt;
  return out;
}

}  // namespace

// Moves to the next value that has no member of its own in the entry, and sets at_ to SIZE_MAX
// when none is left.
void TocValues::iterator::step() {
  while (next_ < end_) {
    if (data_[next_] == ',') ++next_;
    const std::size_t at = next_;
    // Reading is what moves next_, so a value that will be skipped must be read too.
    auto v = read_value_view(data_, next_);
    if (!v) break;  // the entry read whole before, so this does not happen
    if (sorted_kind(v->kind())) continue;
    value_ = *v;
    at_ = at;
    return;
  }
  at_ = SIZE_MAX;
}

std::vector<QxdType> TocValues::to_values() const {
  std::vector<QxdType> out;
  out.reserve(count_);
  for (const ValueView& v : *this) out.push_back(v.to_value());
  return out;
}

std::expected<void, std::string> TocEntry::read_into(base::ByteView d, std::size_t& pos, TocEntry& e) {
  // The caller may reuse e, as QxdHeader::parse does, so whatever an earlier entry left must be
  // cleared first.
  e.offset = e.size = e.count = 0;
  e.hash.reset();
  e.signature.reset();
  e.key.reset();
  EntryRead r;
  auto f = detail::walk_field(d, pos, e.name, [&](base::ByteView data, std::size_t& at) {
    return read_toc_value(data, at, e, r);
  });
  if (!f) return std::unexpected(std::move(f.error()));
  // An entry with size 120 and count 3 but no offset comes out as 0, 0, 0, which toc_body_at takes
  // as a section without a body.
  if (!r.saw_offset) e.offset = e.size = e.count = 0;
  // The values end at the field's ")".
  e.other_values = r.others ? TocValues(d, r.values_at, pos - 1, r.others) : TocValues();
  return {};
}

TocEntry TocList::operator[](std::size_t i) const {
  // An empty heap_ means the positions are still in in_place_. i is not checked and must be below
  // the list's size.
  std::size_t pos = heap_.empty() ? in_place_[i] : heap_[i];
  TocEntry e;
  if (!TocEntry::read_into(data_, pos, e)) return TocEntry{};  // read whole when recorded
  return e;
}

void TocList::push_back(std::size_t pos) {
  if (heap_.empty() && size_ < kInPlace) {
    in_place_[size_++] = pos;
    return;
  }
  // Reached only when in_place_ is full. All its positions move over, so index i means the same
  // entry before and after.
  if (heap_.empty()) heap_.assign(in_place_.begin(), in_place_.end());
  heap_.push_back(pos);
  ++size_;
}

std::expected<QxdHeader, std::string> QxdHeader::parse(base::ByteView d) {
  using R = std::expected<QxdHeader, std::string>;
  auto fail = [](std::string m) -> R { return std::unexpected(std::move(m)); };
  if (d.size() <= 3) return fail("Data too short for QXD header");
  // The size check above guarantees the four bytes compared here: the middle character of the
  // magic takes two.
  if (std::memcmp(d.data(), qxd_magic, 4) != 0) {
    return fail("Invalid QXD magic number (expected 'R\xC3\x85<', found '" + ch(d[0]) + ch(d[1]) + ch(d[2]) + "')");
  }
  QxdHeader h;
  h.toc = TocList(d);
  std::size_t pos = 4;
  // Reads the value at pos and moves past it, so the order of the calls below is the order of the
  // values in the header.
  auto read = [&](const char* what) -> std::expected<ValueView, std::string> {
    auto v = read_value_view(d, pos);
    if (!v) return std::unexpected(base::format("Failed to parse {}: {}", what, v.error().display()));
    return *v;
  };
  auto shown = [](const ValueView& v) { return v.to_value().debug_string(); };
  auto version = read("version");
  if (!version) return fail(version.error());
  if (version->kind() != Kind::z) return fail("Expected version (z), got " + shown(*version));
  h.version = *version->count(Kind::z);
  auto compat = read("backward_compat");
  if (!compat) return fail(compat.error());
  if (compat->kind() != Kind::y) return fail("Expected backward_compat (y), got " + shown(*compat));
  h.backward_compat = *compat->count(Kind::y);
  // The two version checks work from both sides. For a build at version 3, a file of version 5
  // with backward_compat 3 is read, one with backward_compat 4 is refused here, and one of version
  // 2 is refused below.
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
  if (length->kind() != Kind::b) return fail("Expected header_length (b), got " + shown(*length));
  // File length and creation time are both optional but keep this order; a length after the time
  // would meet the provenance hash check and fail.
  if (pos < d.size() && d[pos] == 'l') {
    auto l = read("file_length");
    if (!l) return fail(l.error());
    if (l->kind() != Kind::l) return fail("Expected l value after l marker, got " + shown(*l));
    h.file_length = *l->count(Kind::l);
  }
  if (pos < d.size() && d[pos] == 'e') {
    auto e = read("creation_time");
    if (!e) return fail(e.error());
    if (e->kind() != Kind::e) return fail("Expected creation_time (e), got " + shown(*e));
    h.creation_time = *e;
  }
  // Kept before the read moves pos, because the slot is worked out from both the marker and the
  // end.
  const std::size_t hp_at = pos;
  auto hp = read("provenance_hash");
  if (!hp) return fail(hp.error());
  if (hp->kind() != Kind::hp) return fail("Expected provenance_hash (hp), got " + shown(*hp));
  h.slots.provenance = slot_of_view(d, hp_at, pos, *hp);
  h.provenance_hash = *hp;

  auto slot = [&](const char* what, std::optional<ValueView>& into,
                  std::optional<SlotLocation>& where) -> std::expected<void, std::string> {
    // Tested before reading, so each of the three slots is filled at most once and a later value
    // cannot replace an earlier one.
    if (into) return std::unexpected(base::format("QxdHeader: a second {} value is refused", what));
    const std::size_t at = pos;
    auto v = read(what);
    if (!v) return std::unexpected(v.error());
    where = slot_of_view(d, at, pos, *v);
    into = *v;
    return {};
  };
  TocEntry entry;  // each entry is read into it, to be checked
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
      // The count is read to get past it and not kept; the table's size comes from the entries
      // themselves.
      case 'n': {
        auto n = read("field_count");
        if (!n) ok = std::unexpected(n.error());
        break;
      }
      case '(': {
        // TocList needs the position of "(", and read_into moves pos behind ")".
        const std::size_t at = pos;
        auto e = TocEntry::read_into(d, pos, entry);
        if (!e) return fail("Failed to parse header field: " + e.error());
        h.toc.push_back(at);
        break;
      }
      // A value of another kind is skipped as long as it can be read, since its end must be known
      // to go on.
      default: {
        auto v = read_value_view(d, pos);
        if (!v) return fail(base::format("Failed to parse unknown type at byte {}: {}", pos, v.error().display()));
        break;
      }
    }
    if (!ok) return fail(ok.error());
  }
  // slots.signature is filled together with signature, so it holds a location here. Only the gm
  // kind carries a list of eggs.
  if (h.signature && h.signature->kind() == Kind::gm) h.slots.eggs = egg_locations(d, *h.slots.signature);
  h.header_length = pos;
  return h;
}

std::expected<std::optional<std::size_t>, std::string> toc_body_at(const TocEntry& e, base::ByteView d,
                                                                  std::uint64_t header_length) {
  // Size and count both 0 mean there is no body. The section's name then comes from the entry
  // alone, so it is checked here.
  if (e.size == 0 && e.count == 0) {
    auto ok = validate_qxd_name(e.name);
    if (!ok) return std::unexpected(base::format("QxdHeader: TOC names an invalid section: {}", ok.error()));
    return std::nullopt;
  }
  // Offset 0 stands for a body right behind the header: with header_length 180, offset 0 gives 180
  // and offset 4096 gives 4096.
  std::uint64_t at = e.offset != 0 ? e.offset : header_length;
  // Compared at 64 bits before the cast, so a large offset cannot be cut down to one that seems to
  // fit.
  if (!(at < d.size() && d[static_cast<std::size_t>(at)] == '[')) {
    return std::unexpected(base::format(
        "QxdHeader: TOC names section '{}' at offset {} but no body starts there (truncated?)", e.name, at));
  }
  return static_cast<std::size_t>(at);
}

std::expected<void, std::string> check_toc_body_name(const TocEntry& e, std::string_view body_name) {
  // An entry's name matters only when the body has none, as it is then used for the section.
  if (!body_name.empty()) return {};
  return detail::check_read_name("QxdSection: Invalid section name", e.name);
}

// Gives one section per entry, in table order, including those without a body. The first failure
// drops the sections read so far.
std::expected<std::vector<QxdSection>, std::string> parse_toc_sections(const TocList& toc,
                                                                       base::ByteView d,
                                                                       std::uint64_t header_length) {
  std::vector<QxdSection> out;
  out.reserve(toc.size());
  for (const TocEntry& e : toc) {
    auto at = toc_body_at(e, d, header_length);
    if (!at) return std::unexpected(std::move(at.error()));
    if (!*at) {
      out.emplace_back(std::string(e.name));
      continue;
    }
    // The outer * opens the optional inside the expected; both were tested above.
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
