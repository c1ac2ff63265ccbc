/*
 * Merges one page of message rows from a sibling device, a friend or a group into a conversation,
 * and reports which rows changed. A row first passes a filter, then is matched against the rows
 * already held: by time and payload hash, or field by field for a group. A match is updated in
 * place, filling gaps and raising flags; an unmatched row is rebuilt from the accepted fields and
 * inserted after the loop. The page's source decides at every stage which fields it may set. A
 * separate scan tells whether a live row in any conversation still names a blob.
 */
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "qorvat/app/conversations/history_merge.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

namespace {

using conversation::MessageRow;

// The length is given explicitly: two control bytes and the seven characters "qorvat-" make 9.
// takes_row drops content that begins with these bytes whatever the source.
constexpr std::string_view kRetiredControl{"\x01\x02qorvat-", 9};

// Identifies a held row by its timestamp and a 64-bit hash of its payload. Equal keys only suggest
// equal rows, so merge_page_rows compares the payloads too.
struct RowKey {
  std::int64_t time = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const RowKey&, const RowKey&) = default;
};
struct RowKeyHash {
  std::size_t operator()(const RowKey& k) const noexcept {
    // The time is cast to unsigned before it is multiplied, so the product wraps instead of
    // overflowing a signed type. The multiplication spreads close timestamps over the high bits
    // before the XOR.
    return static_cast<std::size_t>(k.hash ^ (static_cast<std::uint64_t>(k.time) * 0x9E3779B97F4A7C15ULL));
  }
};

// Takes the first eight digest bytes in host byte order. That is enough for a table living only in
// memory during one merge, but the value would differ between machines of different endianness.
std::uint64_t payload_hash(const base::Bytes& payload) {
  const auto digest = primitives::blake3(payload);
  std::uint64_t h = 0;
  std::memcpy(&h, digest.data(), sizeof h);
  return h;
}

// llabs is undefined for the minimum value, so that value is returned as it is. Being still
// negative, it ranks below every other star, even 0.
std::int64_t magnitude(std::int64_t v) { return v == std::numeric_limits<std::int64_t>::min() ? v : std::llabs(v); }

// Control rows are refused, with one exception: a call signal from a sibling. The same signal in a
// friend's or a group's page is dropped.
bool takes_row(const MessageRow& row, PageSource source) {
  if (row.control && !(source == PageSource::sibling && row.control->tag == conversation::kCallSignalTag)) return false;
  return !std::string_view(row.content).starts_with(kRetiredControl);
}

// Kind 0 means no reference, which is why the range starts at 1. update_held relies on this when
// it tests for a free slot.
bool valid_ref(std::uint8_t kind) { return kind >= 1 && kind <= 10; }
bool valid_wave(std::uint8_t out) { return out >= 1 && out <= 6; }
bool valid_preview(const base::Bytes& pv) { return !pv.empty() && pv.size() <= kPagePreviewBytes; }

// Returns a copy fit to store, or nothing when there is no attachment or its kind is above 9.
// Width and height are kept only as a nonzero pair: 640 by 0 loses both, while the rest of the
// attachment stays.
std::optional<conversation::RowAttachment> page_attachment(const MessageRow& row) {
  if (!row.attachment || row.attachment->attach_kind > 9) return std::nullopt;
  conversation::RowAttachment a = *row.attachment;
  if (!a.attach_w || !a.attach_h || *a.attach_w == 0 || *a.attach_h == 0) {
    a.attach_w.reset();
    a.attach_h.reset();
  }
  return a;
}

// Group rows match on time, text and file identity. Two rows without a file match on the first two
// alone; a row with a file never matches one without.
bool same_group_row(const MessageRow& e, const MessageRow& r) {
  if (e.timestamp != r.timestamp || e.content != r.content) return false;
  if (!e.file && !r.file) return true;
  return e.file && r.file && e.file->file_hash == r.file->file_hash && e.file->file_size == r.file->file_size &&
         e.file->file_name == r.file->file_name && e.file->file_role == r.file->file_role;
}

// The updates one page row brings to the row E already held.
bool update_held(MessageRow& e, const MessageRow& r, bool is_out, bool mark, PageSource source, PageRowsMerged& out) {
  // Tells the caller whether the row must be reported. Fields are mostly filled only where the
  // held row has none, so taking the same page again finds nothing more to change.
  bool changed = false;
  // The mark counts only if both sides agree on the direction. A friend's mark for a row we sent
  // must not land on a held row that we received.
  if (mark && !e.delivered && e.is_outgoing == is_out) {
    e.delivered = true;
    changed = true;
  }
  // Not a change: working state only.
  if (source == PageSource::sibling && e.is_outgoing && r.is_outgoing) e.sibling_outgoing = true;
  // A friend may delete only what the friend wrote.
  const bool may_delete = source != PageSource::friend_ || !e.is_outgoing;
  if (r.deleted && !e.deleted && may_delete) {
    e.deleted = true;
    changed = true;
    out.deleted = true;
    // Outside groups, the blob of a newly deleted row is reported to the caller. Another row may
    // still name it, which blob_shown can answer.
    if (source != PageSource::group) {
      if (const auto blob = row_blob(e)) out.unshown_blobs.push_back(*blob);
    }
  }
  // The first valid reference stays. Kind and time are copied together, since the time means
  // nothing without its kind.
  if (e.ref_kind == 0 && valid_ref(r.ref_kind)) {
    e.ref_kind = r.ref_kind;
    e.ref_ts = r.ref_ts;
    changed = true;
  }
  if (e.marks.empty() && !r.marks.empty()) {
    e.marks = r.marks;
    // Links are derived from text and marks, so they are rebuilt whenever marks arrive.
    e.links = conversation::collect_links(e.content, r.marks);
    changed = changed || !e.links.empty();
  }
  // The star with the greater magnitude wins, sign included: a held 5 gives way to -7, but -5 does
  // not replace 5. A tie keeps the held value.
  if (magnitude(r.star) > magnitude(e.star)) {
    e.star = r.star;
    changed = true;
  }
  // Only our own devices name a row's author; a friend's page never does.
  if (!e.author && r.author && source != PageSource::friend_) {
    e.author = r.author;
    changed = true;
  }
  // Group rows stop here, so wave, attachment and preview data of a held row are left alone.
  // Setting notified does not count as a change.
  if (source == PageSource::group) {
    if (r.notified) e.notified = true;
    return changed;
  }
  // merge_wave_outcome edits the row in place, so the old values are noted first and compared
  // afterwards. An outcome outside 1 to 6 is passed on as 0.
  const std::uint8_t wave_out = e.wave_out;
  const std::uint32_t wave_secs = e.wave_secs;
  const std::size_t env = e.wave_env.size();
  conversation::merge_wave_outcome(e, r.wave_secs, valid_wave(r.wave_out) ? r.wave_out : 0, r.wave_env);
  if (e.wave_out != wave_out || e.wave_secs != wave_secs || e.wave_env.size() != env) changed = true;
  // A missing attachment is taken whole. An existing one keeps its fields and can gain only
  // attach_ph.
  if (!e.attachment) {
    if (auto a = page_attachment(r)) {
      e.attachment = std::move(a);
      changed = true;
    }
  } else if (!e.attachment->attach_ph && r.attachment && r.attachment->attach_ph) {
    e.attachment->attach_ph = r.attachment->attach_ph;
    changed = true;
  }
  if (e.attach_pv.empty() && valid_preview(r.attach_pv)) {
    e.attach_pv = r.attach_pv;
    changed = true;
  }
  return changed;
}

// Builds the row field by field instead of copying it, so whatever is not named here keeps its
// default and a page cannot set it unnoticed. A new field on MessageRow must be added here to
// survive a merge.
MessageRow new_row(const MessageRow& r, bool is_out, bool mark, PageSource source) {
  MessageRow n;
  n.timestamp = r.timestamp;
  n.content = r.content;
  n.marks = r.marks;
  n.links = conversation::collect_links(r.content, r.marks);
  n.file = r.file;
  n.attachment = page_attachment(r);
  // The preview size limit applies to sibling and friend pages; a group's preview needs only to be
  // non-empty.
  if (source == PageSource::group ? !r.attach_pv.empty() : valid_preview(r.attach_pv)) n.attach_pv = r.attach_pv;
  if (valid_ref(r.ref_kind)) {
    n.ref_kind = r.ref_kind;
    n.ref_ts = r.ref_ts;
  }
  if (source != PageSource::group) {
    n.wave_env = r.wave_env;
    if (valid_wave(r.wave_out)) {
      n.wave_out = r.wave_out;
      n.wave_secs = r.wave_secs;
    }
  }
  n.star = r.star;
  if (source != PageSource::friend_) n.author = r.author;
  n.deleted = r.deleted;
  n.is_outgoing = is_out;
  n.delivered = mark;
  n.control = r.control;
  // Rows recovered from a friend count as already notified. Other sources pass on their own flag.
  if (source == PageSource::friend_) {
    n.notified = true;
    n.recovered = true;
  } else {
    n.notified = r.notified;
  }
  n.sibling_outgoing = source == PageSource::sibling && r.is_outgoing;
  return n;
}

}  // namespace

// Returns copies of every added or updated row, with the blobs of rows deleted on the way. The
// conversation is changed in place.
PageRowsMerged merge_page_rows(conversation::Conversation& conv, std::span<const MessageRow> rows, PageSource source) {
  PageRowsMerged out;
  std::unordered_map<RowKey, std::size_t, RowKeyHash> index;
  if (source != PageSource::group) {
    index.reserve(conv.rows.size());
    for (std::size_t i = 0; i < conv.rows.size(); ++i) {
      // try_emplace keeps the first position when two held rows share a key, so updates go to the
      // earliest one.
      index.try_emplace(RowKey{conv.rows[i].timestamp, payload_hash(conversation::row_payload_bytes(conv.rows[i]))}, i);
    }
  }
  // New rows wait here until the loop ends. Growing conv.rows earlier could invalidate the
  // positions in the index.
  std::vector<MessageRow> added;
  for (const MessageRow& r : rows) {
    if (!takes_row(r, source)) continue;
    // A friend's view is turned round: what it sent is what we received, and
    // what it holds of ours was delivered.
    const bool is_out = source == PageSource::friend_ ? !r.is_outgoing : r.is_outgoing;
    // A friend's row with is_outgoing false gives is_out true and mark true; one with is_outgoing
    // true becomes a received row without the mark.
    const bool mark = source == PageSource::friend_ ? is_out : r.delivered;
    MessageRow* held = nullptr;
    if (source == PageSource::group) {
      const auto at = std::ranges::find_if(conv.rows, [&](const MessageRow& e) { return same_group_row(e, r); });
      if (at != conv.rows.end()) held = &*at;
    } else {
      const base::Bytes payload = conversation::row_payload_bytes(r);
      const auto at = index.find(RowKey{r.timestamp, payload_hash(payload)});
      // The full payload is compared because two payloads may share a 64-bit hash. On a collision
      // the row is treated as new instead of updating the wrong one.
      if (at != index.end() && conversation::row_payload_bytes(conv.rows[at->second]) == payload) {
        held = &conv.rows[at->second];
      }
    }
    if (held != nullptr) {
      if (update_held(*held, r, is_out, mark, source, out)) out.changed.push_back(held->clone());
      continue;
    }
    added.push_back(new_row(r, is_out, mark, source));
  }
  // The copies are made before the rows are moved into the conversation, which leaves the vector's
  // contents unusable.
  for (const MessageRow& n : added) out.changed.push_back(n.clone());
  conversation::merge_message_rows(conv, std::move(added));
  // A deletion makes the stored digest out of date, so it is dropped here, as
  // clear_conversation_rows does.
  if (out.deleted) conv.row_digest.reset();
  return out;
}

// Deleted rows do not count as showing a blob, and a row without a blob compares unequal. The scan
// covers all conversations, because one blob can be named in several.
bool blob_shown(const AppState& app, const conversation::Id32& blob) {
  for (const conversation::Conversation& c : app.conversations) {
    for (const MessageRow& r : c.rows) {
      if (!r.deleted && row_blob(r) == blob) return true;
    }
  }
  return false;
}

}  // namespace qorvat::app
