/*
 * Turns a message row into its storage key and its list of named columns. The key depends on the
 * row's time and payload alone, so storing an unchanged row again lands on the same record.
 * Columns at their default are mostly left out, and decode_message_row fills them in again.
 * persist_conversation_snapshot compares the column list with the stored one, so a change to what
 * is emitted here makes existing rows count as different and be written again.
 */
#include "qorvat/storage/row_fields.hpp"

#include <algorithm>
#include <string>

#include "base/utf8.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::storage {
namespace {

using pelkoro::RowTime;

class FieldList {
 public:
  template <class V>
  void add(std::string_view name, V&& value) {
    row_.emplace_back(std::string(name), pelkoro::RowValue(std::forward<V>(value)));
  }
  void add_flag(std::string_view name, bool on) { add(name, std::uint64_t{on ? 1u : 0u}); }
  void add_id(std::string_view name, const conversation::Id32& id) { add(name, base::Bytes(id.begin(), id.end())); }
  // Moves the columns out, so it has to be the last call on the list.
  pelkoro::Row take() { return std::move(row_); }

 private:
  pelkoro::Row row_;
};

void add_control(FieldList& out, const conversation::ControlValue& v) {
  const conversation::PkParts parts = conversation::pk_value_from(v);
  out.add(row_field::ctl_kind, std::uint64_t{parts.tag_byte});
  out.add(row_field::ctl_sub, std::uint64_t{parts.sub_byte});
  // The items a kind carries are the ones its payload bytes hold.
  const auto& has = parts.parts;
  const auto& name = row_field::ctl_items;
  if (has[0]) out.add(name[0], RowTime{static_cast<std::int64_t>(v.ts)});
  if (has[1]) out.add(name[1], base::Bytes(v.id.begin(), v.id.end()));
  if (has[2]) out.add_id(name[2], v.nonce);
  // dev is optional and is read without a check, so has[3] must be set just when dev holds a
  // value.
  if (has[3]) out.add_id(name[3], *v.dev);
  if (has[4]) out.add(name[4], std::uint64_t{v.num});
  if (has[5]) out.add(name[5], std::uint64_t{v.ctl_tag});
  if (has[6]) out.add(name[6], std::uint64_t{v.set});
}

}  // namespace

// The key is 8 bytes of time followed by the first 8 bytes of a BLAKE3 hash of the payload.
// Big-endian time makes keys with non-negative times sort by time, and the hash keeps different
// rows of the same time apart. ordered_row_key takes this layout apart.
RowKey message_row_key(const conversation::MessageRow& row) {
  RowKey key{};
  base::store_u64_be(key.data(), static_cast<std::uint64_t>(row.timestamp));
  const auto hash = primitives::blake3(conversation::row_payload_bytes(row));
  std::copy_n(hash.begin(), 8, key.begin() + 8);
  return key;
}

base::Bytes pack_row_marks(std::span<const conversation::RowMark> marks) {
  base::ByteWriter w;
  // Marks past kMaxStoredMarks are not stored.
  for (const conversation::RowMark& m : marks.first(std::min(marks.size(), kMaxStoredMarks))) {
    // The cut length goes into the header and also bounds the text, so the reader takes exactly
    // the bytes written.
    const std::size_t len = base::utf8_cut(m.text, kMaxMarkTextBytes);
    w.u8(m.kind).u32_le(m.start).u32_le(m.len).u16_le(static_cast<std::uint16_t>(len));
    w.text(std::string_view(m.text).substr(0, len));
  }
  return w.take();
}

pelkoro::Row stored_row_fields(const conversation::MessageRow& row) {
  FieldList out;
  out.add(row_field::content, row.content);
  out.add(row_field::timestamp, RowTime{row.timestamp});
  out.add_flag(row_field::is_outgoing, row.is_outgoing);
  out.add_flag(row_field::delivered, row.delivered);
  out.add_id(row_field::content_hash, primitives::blake3(base::as_bytes(row.content)));
  if (row.ack_hash) out.add_id(row_field::ack_hash, *row.ack_hash);
  // Just the unusual state is stored; a row without this column reads back as notified.
  if (!row.notified) out.add_flag(row_field::unnotified, true);
  if (row.recovered) out.add_flag(row_field::recovered, true);
  if (row.deleted) out.add_flag(row_field::deleted, true);
  if (row.ref_kind != 0) {
    out.add(row_field::ref_kind, std::uint64_t{row.ref_kind});
    out.add(row_field::ref_ts, RowTime{row.ref_ts});
  }
  if (!row.marks.empty()) out.add(row_field::marks, pack_row_marks(row.marks));
  if (row.wave_out != 0) {
    out.add(row_field::wave_out, std::uint64_t{row.wave_out});
    out.add(row_field::wave_secs, std::uint64_t{row.wave_secs});
  }
  if (!row.wave_env.empty()) out.add(row_field::wave_env, row.wave_env);
  // A file row with a head stores neither attachment columns nor a preview.
  const bool file_with_head = row.file && row.file->file_head;
  if (row.attachment && !file_with_head) {
    const conversation::RowAttachment& a = *row.attachment;
    out.add(row_field::attach_kind, std::uint64_t{a.attach_kind});
    // Width and height are written as a pair, as the decoder ignores one without the other.
    if (a.attach_w && a.attach_h) {
      out.add(row_field::attach_w, std::uint64_t{*a.attach_w});
      out.add(row_field::attach_h, std::uint64_t{*a.attach_h});
    }
    if (a.attach_ph) out.add_id(row_field::attach_ph, *a.attach_ph);
  }
  if (!row.attach_pv.empty() && !file_with_head) out.add(row_field::attach_pv, row.attach_pv);
  if (row.star != 0) out.add(row_field::star, RowTime{row.star});
  if (row.author) out.add_id(row_field::author, *row.author);
  if (row.control) add_control(out, *row.control);
  if (row.file) {
    const conversation::RowFile& f = *row.file;
    // Shifted by one so that a stored role is never 0: role 0 is written as 1, role 2 as 3. The
    // decoder subtracts it again.
    out.add(row_field::file_role, std::uint64_t{f.file_role + 1u});
    out.add_id(row_field::file_hash, f.file_hash);
    out.add(row_field::file_name, f.file_name);
    out.add(row_field::file_size, std::uint64_t{f.file_size});
    if (f.file_head) out.add_id(row_field::file_head, *f.file_head);
  }
  return out.take();
}

}  // namespace qorvat::storage
