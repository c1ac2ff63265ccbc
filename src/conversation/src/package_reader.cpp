/*
 * Reads a message package document into a ParsedPackage. parse_message_package checks the document
 * against the schema, indexes the fields once through KeyIndex and lets one reader per block pick
 * its values. Only a failed verified read or a missing body text rejects the package; other
 * missing or malformed values leave their own member empty or at its default, or drop their block.
 * Keys that form lists are read in document order by read_list, while for the rest the first field
 * counts.
 */
#include <limits>

#include "qorvat/conversation/message_package.hpp"
#include "qxd/verified.hpp"

namespace qorvat::conversation {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdType;
using enum PackageKey;

// A null value matches no kind, which lets the readers below pass a lookup result on without
// testing it.
bool is_kind(const QxdType* v, std::initializer_list<Kind> kinds) {
  if (v == nullptr) return false;
  for (Kind k : kinds) {
    if (v->kind() == k) return true;
  }
  return false;
}

std::optional<std::uint64_t> unsigned_of(const QxdType* v) { return v ? v->as_u64() : std::nullopt; }

// The limit itself is excluded: 256 admits exactly the values that fit a byte. A value too large
// comes back empty, not truncated.
std::optional<std::uint64_t> unsigned_below(const QxdType* v, std::uint64_t limit) {
  auto u = unsigned_of(v);
  return u && *u < limit ? u : std::nullopt;
}

// An `e` value with integer backing.
std::optional<std::int64_t> time_of(const QxdType* v) {
  if (!is_kind(v, {Kind::e})) return std::nullopt;
  const auto* t = v->get_if<qxd::OrvenTime>();
  return t ? t->integer_ticks() : std::nullopt;
}

const std::string* text_of(const QxdType* v) { return is_kind(v, {Kind::x}) ? v->text_payload() : nullptr; }

// The result points into the field's own storage, so callers copy the bytes before the section
// goes away.
const base::Bytes* bytes_of(const QxdType* v, std::initializer_list<Kind> kinds) {
  return is_kind(v, kinds) ? v->bytes_payload() : nullptr;
}

std::optional<Id32> id32_of(const QxdType* v, std::initializer_list<Kind> kinds) {
  const base::Bytes* b = bytes_of(v, kinds);
  if (b == nullptr || b->size() != 32) return std::nullopt;
  Id32 out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

// Takes any of three byte kinds, but the length of 32 still holds.
std::optional<Id32> id32_any(const QxdType* v) { return id32_of(v, {Kind::hb, Kind::hR, Kind::ke}); }

// An `hR` value of at least one byte.
const base::Bytes* raw_of(const QxdType* v) {
  const base::Bytes* b = bytes_of(v, {Kind::hR});
  return b != nullptr && !b->empty() ? b : nullptr;
}

// The first field of each key, found in one pass.
class KeyIndex {
 public:
  // Stores pointers to the fields, so the span behind them must outlive the index.
  explicit KeyIndex(std::span<const QxdField> fields) {
    for (const QxdField& f : fields) {
      // Unknown names are passed over. A repeated key keeps its first field even when that field
      // has no values; the lookup then gives null and does not turn to the later one.
      if (auto k = find_package_key(f.name); k && first_[static_cast<std::size_t>(*k)] == nullptr) {
        first_[static_cast<std::size_t>(*k)] = &f;
      }
    }
  }
  const QxdField* field(PackageKey k) const { return first_[static_cast<std::size_t>(k)]; }
  // The first value of the key's first field.
  const QxdType* operator[](PackageKey k) const {
    const QxdField* f = field(k);
    return f != nullptr && !f->values.empty() ? &f->values.front() : nullptr;
  }

 private:
  std::array<const QxdField*, kPackageKeyCount> first_{};
};

// For each field named `key`, its first value when `take` accepts it, up to the cap.
template <class T, class Take>
std::vector<T> read_list(std::span<const QxdField> fields, std::string_view key, std::size_t cap, Take take) {
  std::vector<T> out;
  for (const QxdField& f : fields) {
    // The cap counts accepted values only. A rejected value is skipped and later ones move up, so
    // lists that belong together by position can end up with different lengths; zip_marks and
    // read_group compare lengths for that reason.
    if (out.size() >= cap) break;
    if (f.name != key || f.values.empty()) continue;
    if (auto v = take(f.values.front())) out.push_back(std::move(*v));
  }
  return out;
}

std::optional<ShellBlock> read_shell(const KeyIndex& at) {
  ShellBlock s;
  if (const std::string* t = text_of(at[bhost])) s.host = *t;
  if (const std::string* t = text_of(at[bcwd])) s.cwd = *t;
  s.seq = unsigned_of(at[bseq]);
  s.signal = unsigned_of(at[bsig]);
  if (const QxdType* v = at[bexit]) s.exit = v->as_i64();
  s.delta = unsigned_of(at[bdelta]).value_or(0) != 0;
  const std::string* name = text_of(at[bpn]);
  const auto hash = id32_of(at[bph], {Kind::hb});
  const auto size = unsigned_of(at[bps]);
  // Name, hash and size belong together: if one is missing or the name is empty, no pigeon is set
  // and the rest of the block stays.
  if (name != nullptr && !name->empty() && hash && size) s.pigeon = ShellPigeon{*name, *hash, *size};
  // A block equal to the default counts as absent, so a lone delta of 0 yields no shell block.
  if (s == ShellBlock{}) return std::nullopt;
  return s;
}

std::optional<EraKeyMaterial> read_era_keys(const KeyIndex& at) {
  EraKeyMaterial keys;
  if (const base::Bytes* b = raw_of(at[ekn])) keys.mlkem = *b;
  if (const base::Bytes* b = raw_of(at[ekx])) keys.x25519 = *b;
  if (const base::Bytes* b = raw_of(at[ekh])) keys.hqc = *b;
  // One key of the three is enough; the members left empty show which ones were not sent.
  if (keys.mlkem.empty() && keys.x25519.empty() && keys.hqc.empty()) return std::nullopt;
  return keys;
}

void read_attachment(const KeyIndex& at, ParsedPackage& p) {
  const auto kind = unsigned_of(at[ak]);
  // A kind of 0 means the same as no kind: no attachment, and the other attachment fields go
  // unread.
  if (!kind || *kind == 0) return;
  RowAttachment a;
  // A kind that does not fit a byte still gives an attachment, with its kind set to 0: 300 becomes
  // 0, not 44.
  a.attach_kind = *kind < 256 ? static_cast<std::uint8_t>(*kind) : 0;
  const auto low32 = [](std::optional<std::uint64_t> v) { return static_cast<std::uint32_t>(v.value_or(0)); };
  const std::uint32_t w = low32(unsigned_of(at[aw])), h = low32(unsigned_of(at[ah]));
  // Dimensions are known only when both are.
  if (w != 0 && h != 0) {
    a.attach_w = w;
    a.attach_h = h;
  }
  a.attach_ph = id32_of(at[aph], {Kind::hb});
  // These bytes are kept on the package, beside the attachment and not inside it.
  if (const base::Bytes* b = raw_of(at[apv])) p.attach_pv = *b;
  p.attachment = std::move(a);
}

std::optional<GroupBlock> read_group(std::span<const QxdField> fields, const KeyIndex& at, std::size_t stamps) {
  // The sender decides whether there is a group block at all; without it the remaining group
  // fields are ignored.
  const auto sender = id32_of(at[gfrom], {Kind::hb});
  if (!sender) return std::nullopt;
  GroupBlock g;
  g.sender = *sender;
  // One value that is no 32-byte hb empties the whole list.
  bool woven_ok = true;
  // read_list would just skip a bad entry and shift the later ones, so the callback records the
  // failure in woven_ok.
  g.woven = read_list<Id32>(fields, package_key(gwa), kMaxPackageList, [&](const QxdType& v) {
    auto id = id32_of(&v, {Kind::hb});
    woven_ok = woven_ok && id.has_value();
    return id;
  });
  // The list is used only with one entry per weave stamp. Three stamps and two ids leave it empty,
  // but the group block is kept.
  if (!woven_ok || g.woven.size() != stamps) g.woven.clear();
  if (const base::Bytes* b = raw_of(at[gpl])) g.records = *b;
  const base::Bytes* wrapped = raw_of(at[gwrap]);
  const auto recipient = id32_of(at[grcpt], {Kind::hb}), bundle = id32_of(at[gbid], {Kind::hb});
  const auto lineage = id32_of(at[glin], {Kind::hb}), nonce = id32_of(at[gnonce], {Kind::hb});
  const auto era = unsigned_of(at[gera]);
  // The wrap is all or nothing: one missing or malformed part leaves g.wrap unset.
  if (wrapped != nullptr && recipient && bundle && lineage && nonce && era) {
    g.wrap = GroupWrap{*recipient, *bundle, *era, *lineage, *nonce, base::SecretBytes(wrapped->begin(), wrapped->end())};
  }
  return g;
}

std::optional<RowFile> read_file(const KeyIndex& at) {
  const auto role = unsigned_of(at[fr]);
  const auto hash = id32_any(at[fh]);
  const std::string* name = text_of(at[fnm]);
  const auto size = unsigned_of(at[fz]);
  // The document counts roles from 1 to 3 and RowFile from 0 to 2, so a stored 0 is refused and
  // the subtraction below cannot wrap. encode_hashed_blob_payload adds the one again.
  if (!role || *role < 1 || *role > 3 || !hash || name == nullptr || !size) return std::nullopt;
  return RowFile{.file_role = static_cast<std::uint8_t>(*role - 1),
                 .file_hash = *hash,
                 .file_size = *size,
                 .file_name = *name,
                 .file_head = id32_any(at[fhd])};
}

std::optional<ControlValue> read_control(const KeyIndex& at) {
  ControlColumns c;
  c.kind = unsigned_below(at[ck], 256);
  // Without a kind that fits a byte there is no control value, whatever the other columns hold.
  if (!c.kind) return std::nullopt;
  // A missing or oversized sub becomes 0, whereas an unusable tag or set is left untouched.
  c.sub = static_cast<std::uint8_t>(unsigned_below(at[cs], 256).value_or(0));
  c.ts = time_of(at[cts]);
  // The id is taken at any length, unlike nonce and dev, which must be 32 bytes.
  if (const base::Bytes* b = bytes_of(at[cid], {Kind::hb, Kind::hR, Kind::ke})) c.id = *b;
  c.nonce = id32_any(at[cn]);
  c.dev = id32_any(at[cd]);
  c.num = unsigned_of(at[cnum]);
  if (auto t = unsigned_below(at[ctag], std::uint64_t{1} << 32)) c.tag = static_cast<std::uint32_t>(*t);
  if (auto s = unsigned_below(at[cset], 256)) c.set = static_cast<std::uint8_t>(*s);
  return decode_control_value(c);
}

}  // namespace

// Follows the rule of KeyIndex: the search ends at the first field with the name, and if that has
// no values the result is null. Suits a few lookups, as each call walks the fields again.
const QxdType* first_value(std::span<const QxdField> fields, std::string_view key) {
  for (const QxdField& f : fields) {
    if (f.name == key) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

std::vector<std::uint64_t> read_u64_list(std::span<const QxdField> fields, std::string_view key, std::size_t cap) {
  return read_list<std::uint64_t>(fields, key, cap, [](const QxdType& v) { return v.as_u64(); });
}

// The temporary index lasts until read_control has returned, and it points at the caller's fields,
// which stay alive throughout.
std::optional<ControlValue> decode_control_fields(std::span<const QxdField> fields) {
  return read_control(KeyIndex(fields));
}

std::vector<RowMark> zip_marks(std::span<const std::uint64_t> kinds, std::span<const std::uint64_t> starts,
                               std::span<const std::uint64_t> lengths, std::span<const std::string> texts) {
  std::vector<RowMark> marks;
  const std::size_t n = kinds.size();
  // Marks are paired by position, so with unequal lengths there is no telling which values belong
  // together and none are made.
  if (starts.size() != n || lengths.size() != n || texts.size() != n) return marks;
  // Start, length and their sum must all stay within this limit. A start of 4294967290 with length
  // 10 is dropped, since its end passes 4294967295 although both numbers fit.
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < n; ++i) {
    // Drops this mark alone; the others keep their pairing because the index still moves in step.
    if (kinds[i] > 255) continue;
    // Checked before narrowing: a start, length or end past 32 bits never
    // becomes a smaller span.
    if (starts[i] > kMax32 || lengths[i] > kMax32 || starts[i] + lengths[i] > kMax32) continue;
    marks.push_back(RowMark{.kind = static_cast<std::uint8_t>(kinds[i]),
                            .start = static_cast<std::uint32_t>(starts[i]),
                            .len = static_cast<std::uint32_t>(lengths[i]),
                            .text = texts[i]});
  }
  return marks;
}

std::expected<ParsedPackage, std::string> parse_message_package(base::ByteView doc) {
  auto section = qxd::read_typed_section(message_package_schema(), doc);
  if (!section) return std::unexpected("message package failed verified read: " + schema_error_text(section.error()));
  // The index and the readers point into section, which lives until the return; what goes into the
  // result is copied.
  const std::span<const QxdField> fields = section->fields;
  const KeyIndex at(fields);

  ParsedPackage p;
  const std::string* body_text = text_of(at[body]);
  // An empty body text is accepted; only a missing body or one that is not of kind x fails.
  if (body_text == nullptr) return std::unexpected(std::string("package missing body"));
  p.body = *body_text;
  if (auto hp = id32_of(at[ihp], {Kind::hp})) p.incorporated_hp = *hp;
  // Read before the group block, which needs the number of stamps to check its woven list. Values
  // without integer ticks are skipped and not counted.
  p.weave_stamps = read_list<std::int64_t>(fields, package_key(wt), kMaxPackageList,
                                           [](const QxdType& v) { return time_of(&v); });
  p.ref_kind = static_cast<std::uint8_t>(unsigned_below(at[refk], 256).value_or(0));
  p.ref_ts = time_of(at[reft]).value_or(0);
  p.shell = read_shell(at);

  const auto kinds = read_u64_list(fields, package_key(mk));
  const auto starts = read_u64_list(fields, package_key(ms));
  const auto lengths = read_u64_list(fields, package_key(ml));
  const auto texts = read_list<std::string>(fields, package_key(md), kMaxPackageList,
                                            [](const QxdType& v) -> std::optional<std::string> {
                                              const std::string* t = text_of(&v);
                                              return t ? std::optional(*t) : std::nullopt;
                                            });
  p.marks = zip_marks(kinds, starts, lengths, texts);

  p.era_keys = read_era_keys(at);
  read_attachment(at, p);
  p.group = read_group(fields, at, p.weave_stamps.size());
  p.control = read_control(at);
  p.file = read_file(at);
  return p;
}

}  // namespace qorvat::conversation
