/*
 * Turns a page of conversation history into a QXD document and back, and seals it under a 32-byte
 * key. build_history_page writes the document and then encrypts it; open_sealed_page decrypts and
 * hands the bytes to read_history_page. The document holds a hist_page section, a row section per
 * message and a mark section per text mark, which names its row by index. The writer leaves out
 * many optional fields when they are unset and the reader copes with their absence, so the two
 * halves must change together. Links are not stored but collected anew from text and marks.
 */
#include "qorvat/storage/history_page.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>

#include "base/format.hpp"
#include "base/secret.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/links.hpp"
#include "qxd/builder.hpp"
#include "qxd/document.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::storage {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdSection;
using qxd::QxdType;

// The longest plaintext the seal takes (2^38 - 65 bytes).
constexpr std::uint64_t kSealMaxPlain = (std::uint64_t{1} << 38) - 65;

QxdType bytes_of_kind(Kind kind, base::ByteView b) { return QxdType::bytes(kind, base::Bytes(b.begin(), b.end())); }
QxdType hb(const conversation::Id32& id) { return bytes_of_kind(Kind::hb, id); }
QxdType raw(base::ByteView b) { return bytes_of_kind(Kind::hR, b); }
QxdType ticks(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }
QxdType flag(bool v) { return QxdType::u(v ? 1 : 0); }

// The fields of one section, appended in call order.
struct Fields {
  std::vector<QxdField> list;
  void add(std::string_view name, QxdType value) { list.push_back(QxdField{std::string(name), {std::move(value)}}); }
  // Moves the list out, so a Fields builds one section and is then spent.
  QxdSection section(std::string_view name) {
    QxdSection s{std::string(name)};
    s.fields = std::move(list);
    return s;
  }
};

void row_fields(Fields& f, const PageRow& r) {
  f.add("time", ticks(r.timestamp));
  f.add("text", QxdType::x(r.content));
  f.add("out", flag(r.is_outgoing));
  f.add("delivered", flag(r.delivered));
  f.add("deleted", flag(r.deleted));
  f.add("notified", flag(r.notified));
  // Zero means none for the star, the reference and the wave outcome, so these are written only
  // when set. row_of reads a missing star as 0 and leaves a missing reference or outcome unset.
  if (r.star != 0) f.add("star", ticks(r.star));
  if (r.author) f.add("author", hb(*r.author));
  if (r.ref_kind != 0) {
    f.add("ref_kind", QxdType::u(r.ref_kind));
    f.add("ref_target", ticks(r.ref_ts));
  }
  if (r.wave_out != 0) {
    f.add("wave_outcome", QxdType::u(r.wave_out));
    f.add("wave_secs", QxdType::u(r.wave_secs));
  }
  if (!r.wave_env.empty()) f.add("envelope", raw(r.wave_env));
  if (const auto& a = r.attachment) {
    f.add("attach_kind", QxdType::u(a->attach_kind));
    // Once there is an attachment, width and height are both written, with 0 for an unknown one;
    // row_of turns 0 back into no value.
    f.add("attach_w", QxdType::u(a->attach_w.value_or(0)));
    f.add("attach_h", QxdType::u(a->attach_h.value_or(0)));
    if (a->attach_ph) f.add("attach_preview_hash", hb(*a->attach_ph));
  }
  if (!r.attach_pv.empty()) f.add("preview", raw(r.attach_pv));
  if (r.control) {
    const conversation::ControlColumns c = conversation::control_columns_from(*r.control);
    f.add("ctl_kind", QxdType::u(c.kind.value_or(0)));
    f.add("ctl_sub", QxdType::u(c.sub));
    if (c.ts) f.add("ctl_ts", ticks(*c.ts));
    // An empty id is not written, so it reads back as no id.
    if (c.id && !c.id->empty()) f.add("ctl_id", raw(*c.id));
    if (c.nonce) f.add("ctl_nonce", raw(*c.nonce));
    if (c.dev) f.add("ctl_dev", bytes_of_kind(Kind::ke, *c.dev));
    if (c.num) f.add("ctl_num", QxdType::u(*c.num));
    if (c.tag) f.add("ctl_tag", QxdType::u(*c.tag));
    if (c.set) f.add("ctl_set", QxdType::u(*c.set));
  }
  if (const auto& file = r.file) {
    // Stored one higher than in memory: role 0 goes out as 1 and role 2 as 3. file_of accepts 1 to
    // 3 and subtracts one again.
    f.add("file_role", QxdType::u(std::uint64_t{file->file_role} + 1));
    f.add("file_hash", hb(file->file_hash));
    f.add("file_name", QxdType::x(file->file_name));
    f.add("file_size", QxdType::u(file->file_size));
    if (file->file_head) f.add("file_head", hb(*file->file_head));
  }
}

// --- reading ---------------------------------------------------------------------

// The first value of the section's first field of `name`.
const QxdType* first(const QxdSection& s, std::string_view name) {
  // A missing field and a field without values both give null, which the typed readers below
  // accept and turn into nullopt or null. Lookups can therefore be nested without a check in
  // between.
  for (const QxdField& f : s.fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

bool is_kind(const QxdType* v, std::initializer_list<Kind> kinds) {
  return v != nullptr && std::ranges::find(kinds, v->kind()) != kinds.end();
}

std::optional<std::uint64_t> unsigned_of(const QxdType* v) { return v ? v->as_u64() : std::nullopt; }
// The limit itself is excluded. With 256, a value of 255 passes and 256 gives nothing, where a
// plain cast to one byte would turn it into 0.
std::optional<std::uint64_t> unsigned_below(const QxdType* v, std::uint64_t limit) {
  auto u = unsigned_of(v);
  return u && *u < limit ? u : std::nullopt;
}

// An `e` value with integer backing, or any value with a signed reading.
std::optional<std::int64_t> ticks_of(const QxdType* v) {
  if (v == nullptr) return std::nullopt;
  if (v->kind() == Kind::e) {
    const auto* t = v->get_if<qxd::OrvenTime>();
    return t ? t->integer_ticks() : std::nullopt;
  }
  return v->as_i64();
}

const std::string* text_of(const QxdType* v) { return is_kind(v, {Kind::x}) ? v->text_payload() : nullptr; }

const base::Bytes* bytes_of(const QxdType* v, std::initializer_list<Kind> kinds) {
  return is_kind(v, kinds) ? v->bytes_payload() : nullptr;
}
std::optional<conversation::Id32> id32_of(const QxdType* v, std::initializer_list<Kind> kinds) {
  const base::Bytes* b = bytes_of(v, kinds);
  if (b == nullptr || b->size() != 32) return std::nullopt;
  conversation::Id32 out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}
// A value that needs more than 32 bits counts as absent: 4294967296 gives nothing instead of
// wrapping to 0.
std::optional<std::uint32_t> u32_of(const QxdType* v) {
  auto u = unsigned_of(v);
  return u && *u <= std::numeric_limits<std::uint32_t>::max() ? std::optional(static_cast<std::uint32_t>(*u))
                                                                : std::nullopt;
}

// ctl_kind decides whether there is a control to read at all. An unreadable ctl_sub falls back to
// 0 and other unreadable columns stay empty; decode_control_value then decides whether the columns
// form a control.
std::optional<conversation::ControlValue> control_of(const QxdSection& s) {
  const auto kind = unsigned_of(first(s, "ctl_kind"));
  if (!kind || *kind > 255) return std::nullopt;
  conversation::ControlColumns c;
  c.kind = static_cast<std::uint8_t>(*kind);
  c.sub = static_cast<std::uint8_t>(unsigned_below(first(s, "ctl_sub"), 256).value_or(0));
  c.ts = ticks_of(first(s, "ctl_ts"));
  if (const base::Bytes* id = bytes_of(first(s, "ctl_id"), {Kind::hb, Kind::hR})) c.id = *id;
  c.nonce = id32_of(first(s, "ctl_nonce"), {Kind::hb, Kind::hR});
  c.dev = id32_of(first(s, "ctl_dev"), {Kind::ke});
  c.num = unsigned_of(first(s, "ctl_num"));
  c.tag = u32_of(first(s, "ctl_tag"));
  if (auto set = unsigned_below(first(s, "ctl_set"), 256)) c.set = static_cast<std::uint8_t>(*set);
  return conversation::decode_control_value(c);
}

// Role, hash, name and size must all be readable or the row has no file; only the head may be
// missing.
std::optional<conversation::RowFile> file_of(const QxdSection& s) {
  const auto role = unsigned_of(first(s, "file_role"));
  if (!role || *role < 1 || *role > 3) return std::nullopt;
  const auto hash = id32_of(first(s, "file_hash"), {Kind::hb});
  const std::string* name = text_of(first(s, "file_name"));
  const auto size = unsigned_of(first(s, "file_size"));
  if (!hash || name == nullptr || !size) return std::nullopt;
  conversation::RowFile f;
  f.file_role = static_cast<std::uint8_t>(*role - 1);
  f.file_hash = *hash;
  f.file_name = *name;
  f.file_size = *size;
  f.file_head = id32_of(first(s, "file_head"), {Kind::hb});
  return f;
}

// Time and text are required, and a row without them is dropped. The other fields fall back
// separately, so one unreadable field does not cost the whole row.
std::optional<PageRow> row_of(const QxdSection& s) {
  const auto time = ticks_of(first(s, "time"));
  const std::string* text = text_of(first(s, "text"));
  if (!time || text == nullptr) return std::nullopt;
  PageRow r;
  r.timestamp = *time;
  r.content = *text;
  r.is_outgoing = unsigned_of(first(s, "out")).value_or(0) != 0;
  r.delivered = unsigned_of(first(s, "delivered")).value_or(0) != 0;
  r.deleted = unsigned_of(first(s, "deleted")).value_or(0) != 0;
  // Only a stored 0 gives false here; a missing or unreadable field counts as notified. The three
  // flags above default to false instead.
  r.notified = unsigned_of(first(s, "notified")) != std::optional<std::uint64_t>(0);
  r.star = ticks_of(first(s, "star")).value_or(0);
  r.author = id32_of(first(s, "author"), {Kind::hb});
  // Kind and target are taken together or not at all, so a kind is not set without a time to point
  // at. The wave outcome and its seconds below follow the same rule.
  if (auto kind = unsigned_below(first(s, "ref_kind"), 256)) {
    if (auto target = ticks_of(first(s, "ref_target"))) {
      r.ref_kind = static_cast<std::uint8_t>(*kind);
      r.ref_ts = *target;
    }
  }
  if (auto outcome = unsigned_below(first(s, "wave_outcome"), 256)) {
    if (auto secs = u32_of(first(s, "wave_secs"))) {
      r.wave_out = static_cast<std::uint8_t>(*outcome);
      r.wave_secs = *secs;
    }
  }
  if (const base::Bytes* env = bytes_of(first(s, "envelope"), {Kind::hb, Kind::hR})) r.wave_env = *env;
  if (auto kind = unsigned_below(first(s, "attach_kind"), 256)) {
    conversation::RowAttachment a;
    a.attach_kind = static_cast<std::uint8_t>(*kind);
    const std::uint32_t w = u32_of(first(s, "attach_w")).value_or(0);
    const std::uint32_t h = u32_of(first(s, "attach_h")).value_or(0);
    if (w != 0) a.attach_w = w;
    if (h != 0) a.attach_h = h;
    a.attach_ph = id32_of(first(s, "attach_preview_hash"), {Kind::hb});
    r.attachment = a;
  }
  // An oversized preview is dropped, but the row stays.
  if (const base::Bytes* pv = bytes_of(first(s, "preview"), {Kind::hb, Kind::hR}); pv && pv->size() <= kPagePreviewMax) {
    r.attach_pv = *pv;
  }
  r.control = control_of(s);
  r.file = file_of(s);
  return r;
}

// Attaches the mark when it fits a row read; marks are spans of 32-bit offsets.
void attach_mark(const QxdSection& s, std::vector<PageRow>& rows) {
  const auto row = unsigned_of(first(s, "row"));
  const auto kind = unsigned_of(first(s, "kind"));
  const auto start = u32_of(first(s, "start"));
  const auto len = u32_of(first(s, "len"));
  const std::string* dest = text_of(first(s, "dest"));
  // All five fields must read and the row index must lie inside the list, or the mark is dropped.
  // The bound of 255 keeps the cast to one byte from changing the kind.
  if (!row || !kind || !start || !len || dest == nullptr || *kind > 255 || *row >= rows.size()) return;
  rows[*row].marks.push_back(conversation::RowMark{static_cast<std::uint8_t>(*kind), *start, *len, *dest});
}

}  // namespace

std::expected<base::Bytes, std::string> history_page_document(const HistoryPage& page, std::int64_t created) {
  // The builder starts without a time of its own so that the document carries the caller's
  // `created` value.
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(ticks(created));
  Fields head;
  head.add("oldest", ticks(page.oldest));
  head.add("more", flag(page.more));
  builder.add_section(head.section("hist_page"));
  for (std::size_t i = 0; i < page.rows.size(); ++i) {
    Fields row;
    row_fields(row, page.rows[i]);
    builder.add_section(row.section("row"));
    for (const conversation::RowMark& m : page.rows[i].marks) {
      Fields mark;
      // The index counts the page's rows from 0, so the marks of the second row carry 1.
      mark.add("row", QxdType::u(i));
      mark.add("kind", QxdType::u(m.kind));
      mark.add("start", QxdType::u(m.start));
      mark.add("len", QxdType::u(m.len));
      mark.add("dest", QxdType::x(m.text));
      builder.add_section(mark.section("mark"));
    }
  }
  return builder.build();
}

std::expected<base::Bytes, std::string> seal_page_bytes(std::span<const std::uint8_t, 32> key, base::ByteView plain) {
  // Checked first so that seal_box is not handed more than it takes. Both failures return the same
  // text, so the caller cannot tell them apart.
  if (plain.size() > kSealMaxPlain) return std::unexpected(std::string("aead::Error"));
  auto sealed = primitives::seal_box(key, plain);
  if (!sealed) return std::unexpected(std::string("aead::Error"));
  return std::move(*sealed);
}

std::expected<base::Bytes, std::string> build_history_page(const HistoryPage& page,
                                                           std::span<const std::uint8_t, 32> key) {
  auto document = history_page_document(page, qxd::OrvenTime::now());
  if (!document) return std::unexpected(std::move(document.error()));
  return seal_page_bytes(key, *document);
}

// Fails on a document that does not parse, on a missing hist_page section and on an unreadable
// oldest time. Unreadable rows are skipped instead, so a page may come back with no rows and still
// count as read.
std::expected<HistoryPage, std::string> read_history_page(base::ByteView document) {
  auto sections = qxd::parse_qxd_document(document);
  if (!sections) return std::unexpected(base::format("page failed verified read: {}", sections.error()));
  const auto head = std::ranges::find(*sections, std::string_view("hist_page"), &QxdSection::name);
  if (head == sections->end()) return std::unexpected(std::string("page has no hist_page section"));
  const auto oldest = ticks_of(first(*head, "oldest"));
  if (!oldest) return std::unexpected(std::string("page missing oldest"));
  HistoryPage page;
  page.oldest = *oldest;
  page.more = unsigned_of(first(*head, "more")).value_or(0) != 0;
  for (const QxdSection& s : *sections) {
    if (s.name != "row") continue;
    if (auto row = row_of(s)) page.rows.push_back(std::move(*row));
  }
  // Marks wait for a second pass because attach_mark looks up the row in the list; in a single
  // pass, a mark placed before its row would be lost.
  for (const QxdSection& s : *sections) {
    if (s.name == "mark") attach_mark(s, page.rows);
  }
  // Links come last because they are worked out from a row's text together with all its marks.
  for (PageRow& r : page.rows) r.links = conversation::collect_links(r.content, r.marks);
  return page;
}

std::expected<HistoryPage, std::string> open_sealed_page(std::span<const std::uint8_t, 32> key, base::ByteView sealed) {
  auto plain = primitives::open_sealed_blob(key, sealed);
  if (!plain) return std::unexpected(std::move(plain.error()));
  auto page = read_history_page(*plain);
  // The plaintext is wiped whether or not the page could be read; the page holds its own copies of
  // the text and bytes.
  base::wipe(*plain);
  return page;
}

// Reads the first four digest bytes as a little-endian number: 01 02 03 04 gives 0x04030201. The
// same key gives the same value, but two keys may share one, as only 32 bits are kept.
std::uint32_t seal_key_fingerprint(std::span<const std::uint8_t, 32> key) {
  const primitives::Blake3Digest d = primitives::blake3(key);
  return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24;
}

}  // namespace qorvat::storage
