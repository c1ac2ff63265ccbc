/*
 * Decides which rows of a conversation are listed and builds lookup tables for rows that belong to
 * another row. Edits, reactions and recordings name their target by its timestamp in ref_ts, so
 * the tables are keyed by that time. message_row_visible hides many such rows from the list, while
 * the collect functions make their content available to the target. `rows` must be in ascending
 * time, since lookups by time use binary search. Returned indexes refer to the span passed in and
 * no longer hold once rows are added or removed.
 */
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

#include <algorithm>

namespace qorvat::ui {
namespace {

// The rows stamped `time` (rows are in ascending time).
std::span<const MessageRow> rows_at(std::span<const MessageRow> rows, std::int64_t time) {
  // equal_range calls the comparison with row and time in either order, so the lambda checks at
  // compile time which side is the row.
  const auto [lo, hi] = std::equal_range(rows.begin(), rows.end(), time, [](const auto& a, const auto& b) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, MessageRow>) {
      return a.timestamp < b;
    } else {
      return a < b.timestamp;
    }
  });
  return {lo, hi};
}

// Deleted targets count as well, so an edit does not surface as a row of its own after the message
// it changed is deleted.
bool edited_row_exists(std::span<const MessageRow> rows, std::int64_t target) {
  return std::ranges::any_of(rows_at(rows, target),
                             [](const MessageRow& r) { return !has_payload(r) && r.ref_kind != kEditRow; });
}

// Unlike edited_row_exists, this ignores deleted rows: once a call is deleted, its recordings can
// be listed by themselves.
bool call_exists(std::span<const MessageRow> rows, std::int64_t time) {
  return std::ranges::any_of(rows_at(rows, time), [](const MessageRow& r) { return is_call_row(r) && !r.deleted; });
}

bool carries_wave(const MessageRow& row) { return recording_marker(row) == 1; }

}  // namespace

bool has_payload(const MessageRow& row) noexcept { return row.control.has_value(); }

// Returns 1 or 2 only for a row that has a file, which lets callers dereference row.file after
// testing for either. Other roles read as 0.
std::uint8_t recording_marker(const MessageRow& row) noexcept {
  if (!row.file) return 0;
  const std::uint8_t role = row.file->file_role;
  return role == 1 || role == 2 ? role : 0;
}

bool is_call_row(const MessageRow& row) noexcept { return row.wave_out != 0; }

bool message_row_visible(std::span<const MessageRow> rows, const MessageRow& row, std::uint8_t filter,
                         const BondOfferTest& bond_offer) {
  if (has_payload(row)) {
    // Payload rows are hidden unless the test accepts them as an open offer. With no test set, all
    // of them are hidden.
    if (!bond_offer || !bond_offer(row) || filter == kFilterWaves || row.deleted) return false;
  }
  if (row.deleted) return false;
  if (row.ref_kind == kRecordingRow && call_exists(rows, row.ref_ts)) return false;
  // Calls drop out of the text filter and pass the wave filter; other rows pass the wave filter
  // only with recording marker 1, which in turn removes them from the text filter.
  if (is_call_row(row)) {
    if (filter == kFilterText) return false;
  } else if (filter == kFilterWaves && !carries_wave(row)) {
    return false;
  } else if (filter == kFilterText && carries_wave(row)) {
    return false;
  }
  switch (row.ref_kind) {
    case kReactionRow:
    case 5:
    case 7:
    case 9: return false;
    case kBridgeOutputRow: return !row.content.empty();
    // An edit is normally shown through its target; it gets its own line only when no such row is
    // in `rows`.
    case kEditRow: return !edited_row_exists(rows, row.ref_ts);
    default: return true;
  }
}

// Indexes come out ascending, and active_row_index relies on that when it takes the last one as
// the newest.
std::vector<std::size_t> visible_row_indices(std::span<const MessageRow> rows, std::uint8_t filter,
                                             const BondOfferTest& bond_offer) {
  std::vector<std::size_t> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (message_row_visible(rows, rows[i], filter, bond_offer)) out.push_back(i);
  }
  return out;
}

EditIndex collect_edits(std::span<const MessageRow> rows) {
  EditIndex out;
  for (const MessageRow& r : rows) {
    if (r.ref_kind != kEditRow || r.deleted) continue;
    // The side is part of the key, so an edit from one side does not attach to a row of the other
    // side that has the same timestamp.
    const auto [it, fresh] = out.try_emplace({r.ref_ts, r.is_outgoing}, TimedText{r.content, r.timestamp});
    // On equal times the later row wins: of edits stamped 5, 9 and 9, the last is kept.
    if (!fresh && r.timestamp >= it->second.time) it->second = {r.content, r.timestamp};
  }
  return out;
}

ReactionIndex collect_reactions(std::span<const MessageRow> rows) {
  ReactionIndex out;
  for (const MessageRow& r : rows) {
    if (r.ref_kind != kReactionRow || r.deleted) continue;
    RowReactions& entry = out[r.ref_ts];
    std::optional<TimedText>& side = r.is_outgoing ? entry.mine : entry.theirs;
    // Each side keeps its newest reaction. Here a tie leaves the first one in place, and an empty
    // text is stored like any other.
    if (!side || r.timestamp > side->time) side = TimedText{r.content, r.timestamp};
  }
  return out;
}

ReactionTexts row_reactions(const ReactionIndex& index, std::int64_t time) {
  ReactionTexts out;
  const auto it = index.find(time);
  if (it == index.end()) return out;
  if (it->second.theirs) out.theirs = it->second.theirs->text;
  if (it->second.mine) out.mine = it->second.mine->text;
  return out;
}

// Picks one recording with marker 1 for each call time. A held file beats one that is not held,
// then the larger size wins, and a full tie keeps the earlier row. A held file of size 200 is thus
// chosen over an absent one of 300.
std::map<std::int64_t, std::size_t> collect_recording_companions(std::span<const MessageRow> rows,
                                                                 const BlobStateFn& blob_state) {
  const auto here = [&](const MessageRow& r) { return r.file && blob_state && blob_state(r.file->file_hash) == 1; };
  const auto size = [](const MessageRow& r) { return r.file ? r.file->file_size : 0; };
  std::map<std::int64_t, std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MessageRow& r = rows[i];
    if (r.ref_kind != kRecordingRow || r.deleted || recording_marker(r) != 1) continue;
    const auto [it, fresh] = out.try_emplace(r.ref_ts, i);
    if (fresh) continue;
    const MessageRow& kept = rows[it->second];
    const bool r_here = here(r), kept_here = here(kept);
    if (r_here != kept_here) {
      if (r_here) it->second = i;
    } else if (size(r) > size(kept)) {
      it->second = i;
    }
  }
  return out;
}

// Collects the marker 2 files of each call, one for each side. If a side has several, the last in
// row order replaces the others.
std::map<std::int64_t, CallLanes> collect_call_lanes(std::span<const MessageRow> rows) {
  std::map<std::int64_t, CallLanes> out;
  for (const MessageRow& r : rows) {
    if (r.ref_kind != kRecordingRow || r.deleted || recording_marker(r) != 2) continue;
    CallLanes& lanes = out[r.ref_ts];
    (r.is_outgoing ? lanes.mine : lanes.theirs) = r.file->file_hash;
  }
  return out;
}

std::optional<std::size_t> find_row(std::span<const MessageRow> rows, std::int64_t time, bool mine) {
  const std::span<const MessageRow> at = rows_at(rows, time);
  const auto it = std::ranges::find(at, mine, &MessageRow::is_outgoing);
  if (it == at.end()) return std::nullopt;
  // The match lies inside `rows` itself, so the distance from its first element is the index in
  // the full span.
  return static_cast<std::size_t>(&*it - rows.data());
}

std::optional<std::size_t> active_row_index(std::span<const MessageRow> rows, std::span<const std::size_t> visible,
                                            const conversation::Id32& token, const std::optional<RowRef>& marked,
                                            const std::optional<RowRef>& dismissed) {
  if (marked) {
    // A mark in another conversation means no active row; it does not fall back to the newest one.
    if (marked->conversation != token) return std::nullopt;
    return find_row(rows, marked->time, marked->mine);
  }
  if (visible.empty()) return std::nullopt;
  const std::size_t newest = visible.back();
  const MessageRow& row = rows[newest];
  // A dismissal covers just the row it names, so a newer visible row becomes active again.
  if (dismissed && dismissed->conversation == token && dismissed->time == row.timestamp &&
      dismissed->mine == row.is_outgoing) {
    return std::nullopt;
  }
  return newest;
}

// `byte` must be ASCII: such a value does not occur inside a multi-byte UTF-8 character, so no
// character is split. All four bytes of `with` are inserted, zeros included, so "a*b" with '*'
// replaced grows from 3 to 6 bytes.
std::string replace_ascii_char(std::string_view text, char byte, const std::array<char, 4>& with) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == byte) {
      out.append(with.data(), with.size());
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace qorvat::ui
