/*
 * Turns stored columns back into message rows and makes copies of rows for callers.
 * decode_message_row looks columns up by name and type through Columns, unpacks marks, rebuilds
 * links from them, and gathers the control columns for decode_control_value. Unusable content
 * rejects the whole row, while the other columns are optional and leave a default or an empty
 * field when absent or out of range. The accepted ranges and paired fields mirror what
 * stored_row_fields writes, so the two must change together.
 */
#include "qorvat/storage/message_rows.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace qorvat::storage {
namespace {

using pelkoro::Column;
using pelkoro::RowTime;
using pelkoro::RowValue;

// Column lookup: the last pair of the name, if it holds a T.
class Columns {
 public:
  explicit Columns(std::span<const Column> pairs) : pairs_(pairs) {}

  template <class T>
  const T* get(std::string_view name) const {
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
      // The last pair of the name decides alone: if it holds another type the result is null, even
      // when an earlier pair holds a T.
      if (it->first == name) return std::get_if<T>(&it->second);
    }
    return nullptr;
  }
  std::optional<std::uint64_t> u64(std::string_view name) const {
    auto* v = get<std::uint64_t>(name);
    return v ? std::optional(*v) : std::nullopt;
  }
  std::optional<std::int64_t> time(std::string_view name) const {
    auto* v = get<RowTime>(name);
    return v ? std::optional(v->ticks) : std::nullopt;
  }
  const base::Bytes* bytes(std::string_view name) const { return get<base::Bytes>(name); }
  std::optional<conversation::Id32> id32(std::string_view name) const {
    auto* b = bytes(name);
    // Any length but 32 reads as absent, which also keeps the copy below within the array.
    if (!b || b->size() != 32) return std::nullopt;
    conversation::Id32 out;
    std::copy(b->begin(), b->end(), out.begin());
    return out;
  }
  // An absent column and one of another type both read as false.
  bool flag(std::string_view name) const { return u64(name).value_or(0) != 0; }

 private:
  std::span<const Column> pairs_;
};

// Strict check by decoding each code point. The lead byte gives the length, and each following
// byte must start with bits 10 and adds 6 bits.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c >> 5) == 6) { len = 2; cp = c & 0x1F; }
    else if ((c >> 4) == 14) { len = 3; cp = c & 0x0F; }
    else if ((c >> 3) == 30) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects code points written longer than needed, surrogates, and values past the Unicode
    // range. For example C0 80 decodes to 0 with len 2, and 0 < 0x80 fails.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::uint8_t low_byte(std::uint64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

// Reads the layout pack_row_marks writes. Text that is cut short or not UTF-8 discards the marks
// already read too, so the result is never a partial list for that reason.
std::vector<conversation::RowMark> decode_row_marks(base::ByteView packed) {
  std::vector<conversation::RowMark> marks;
  base::ByteReader r(packed);
  // A mark's fixed part is 1 + 4 + 4 + 2 = 11 bytes, so the reads below cannot run out. Fewer than
  // 11 leftover bytes are ignored.
  while (r.remaining() >= 11 && marks.size() < kMaxMarks) {
    conversation::RowMark m;
    m.kind = *r.u8();
    m.start = *r.u32_le();
    m.len = *r.u32_le();
    const std::uint16_t target_len = *r.u16_le();
    auto target = r.take(target_len);
    if (!target) return {};
    m.text.assign(base::as_chars(*target));
    if (!is_valid_utf8(m.text)) return {};
    marks.push_back(std::move(m));
  }
  return marks;
}

std::optional<conversation::MessageRow> decode_message_row(std::span<const Column> pairs, std::int64_t fallback_time) {
  const Columns col(pairs);
  const std::string* content = col.get<std::string>(row_field::content);
  if (!content || content->starts_with(kOldRowPrefix)) return std::nullopt;

  conversation::MessageRow row;
  row.content = *content;
  // The caller passes the time taken from the row's key, which stands in when the column is
  // missing.
  row.timestamp = col.time(row_field::timestamp).value_or(fallback_time);
  row.is_outgoing = col.flag(row_field::is_outgoing);
  row.delivered = col.flag(row_field::delivered);
  row.ack_hash = col.id32(row_field::ack_hash);
  row.recovered = col.flag(row_field::recovered);
  row.deleted = col.flag(row_field::deleted);
  row.star = col.time(row_field::star).value_or(0);
  row.author = col.id32(row_field::author);
  // Range checks here use the low byte, so a stored 258 counts as 2. Kind and time are set
  // together: a kind without its time is dropped.
  if (auto k = col.u64(row_field::ref_kind); k && low_byte(*k) >= 1 && low_byte(*k) <= 10) {
    if (auto ts = col.time(row_field::ref_ts)) {
      row.ref_kind = low_byte(*k);
      row.ref_ts = *ts;
    }
  }
  // Stored inverted: a missing column means the row was already notified.
  row.notified = col.u64(row_field::unnotified).value_or(0) == 0;

  if (auto* packed = col.bytes(row_field::marks)) {
    row.marks = decode_row_marks(*packed);
    // Links have no column of their own and are derived again from content and marks on each
    // decode.
    row.links = collect_links(row.content, row.marks);
  }

  if (auto w = col.u64(row_field::wave_out); w && low_byte(*w) >= 1 && low_byte(*w) <= 6) {
    row.wave_out = low_byte(*w);
    row.wave_secs = static_cast<std::uint32_t>(col.u64(row_field::wave_secs).value_or(0));
  }
  if (auto* env = col.bytes(row_field::wave_env)) row.wave_env = *env;

  if (auto k = col.u64(row_field::attach_kind); k && low_byte(*k) <= 9) {
    conversation::RowAttachment a;
    a.attach_kind = low_byte(*k);
    auto w = col.u64(row_field::attach_w);
    auto h = col.u64(row_field::attach_h);
    // Both sizes must be non-zero after the cut to 32 bits, otherwise neither is set; 640 by 0
    // leaves both empty.
    if (w && h && static_cast<std::uint32_t>(*w) != 0 && static_cast<std::uint32_t>(*h) != 0) {
      a.attach_w = static_cast<std::uint32_t>(*w);
      a.attach_h = static_cast<std::uint32_t>(*h);
    }
    a.attach_ph = col.id32(row_field::attach_ph);
    row.attachment = a;
  }
  if (auto* pv = col.bytes(row_field::attach_pv); pv && !pv->empty() && pv->size() <= kMaxInlinePreview) {
    row.attach_pv = *pv;
  }

  ControlColumns ctl;
  // Unlike the kinds above, control values that do not fit are dropped rather than cut to their
  // low byte: 300 leaves kind unset.
  if (auto k = col.u64(row_field::ctl_kind); k && *k < 256) ctl.kind = static_cast<std::uint8_t>(*k);
  if (auto s = col.u64(row_field::ctl_sub); s && *s < 256) ctl.sub = static_cast<std::uint8_t>(*s);
  ctl.ts = col.time(row_field::ctl_items[0]);
  if (auto* id = col.bytes(row_field::ctl_items[1])) ctl.id = *id;
  ctl.nonce = col.id32(row_field::ctl_items[2]);
  ctl.dev = col.id32(row_field::ctl_items[3]);
  ctl.num = col.u64(row_field::ctl_items[4]);
  if (auto t = col.u64(row_field::ctl_items[5]); t && *t <= 0xFFFFFFFFu) ctl.tag = static_cast<std::uint32_t>(*t);
  if (auto s = col.u64(row_field::ctl_items[6]); s && *s < 256) ctl.set = static_cast<std::uint8_t>(*s);
  row.control = decode_control_value(ctl);

  // Roles are stored one higher than in memory, so 1 to 3 become 0 to 2 and 0 is never a valid
  // column value. Hash, name and size are then all required; if one is missing the row has no
  // file.
  if (auto role = col.u64(row_field::file_role); role && *role >= 1 && *role <= 3) {
    auto hash = col.id32(row_field::file_hash);
    const std::string* name = hash ? col.get<std::string>(row_field::file_name) : nullptr;
    auto size = name ? col.u64(row_field::file_size) : std::nullopt;
    if (size) {
      conversation::RowFile f;
      f.file_role = static_cast<std::uint8_t>(*role - 1);
      f.file_hash = *hash;
      f.file_name = *name;
      f.file_size = *size;
      f.file_head = col.id32(row_field::file_head);
      row.file = std::move(f);
    }
  }
  return row;
}

// Copies field by field, so a field not assigned here keeps its default in the copy. A new field
// of MessageRow needs a line here to reach the pages read_history_window returns.
conversation::MessageRow clone_row_record(const conversation::MessageRow& row) {
  conversation::MessageRow copy;
  copy.content = row.content;
  copy.marks = row.marks;
  copy.links = row.links;
  copy.timestamp = row.timestamp;
  copy.star = row.star;
  copy.author = row.author;
  copy.ref_kind = row.ref_kind;
  copy.ref_ts = row.ref_ts;
  copy.is_outgoing = row.is_outgoing;
  copy.delivered = row.delivered;
  copy.deleted = row.deleted;
  copy.notified = row.notified;
  copy.wave_out = row.wave_out;
  copy.wave_secs = row.wave_secs;
  copy.wave_env = row.wave_env;
  // The role is part of the row's identity bytes, so it travels with the file.
  copy.file = row.file;
  copy.control = row.control;
  // As stored: a file row with a head carries no attachment fields.
  const bool file_with_head = row.file && row.file->file_head;
  if (!file_with_head) {
    copy.attachment = row.attachment;
    if (copy.attachment) copy.attachment->attach_pd.reset();  // held in memory only
    copy.attach_pv = row.attach_pv;
  }
  return copy;
}

}  // namespace qorvat::storage
