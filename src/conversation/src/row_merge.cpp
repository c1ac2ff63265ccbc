#include "qorvat/conversation/row_merge.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <utility>

#include "primitives/blake3.hpp"
#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::conversation {
namespace {

bool blank(const MessageRow& r) { return r.content.empty() && !r.control && !r.file && r.ref_kind == 0; }

int wave_rank(std::uint8_t out) {
  switch (out) {
    case 1: return 1;
    case 6: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    default: return 0;
  }
}

bool same_file(const RowFile& a, const RowFile& b) {
  return a.file_hash == b.file_hash && a.file_size == b.file_size && a.file_name == b.file_name &&
         a.file_role == b.file_role;
}

bool duplicates(const MessageRow& e, const MessageRow& row) {
  if (e.timestamp != row.timestamp || e.content != row.content) return false;
  if (e.control.has_value() != row.control.has_value()) return false;
  if (e.control && !message_payload_eq(*e.control, *row.control)) return false;
  if (e.file.has_value() != row.file.has_value()) return false;
  return !e.file || same_file(*e.file, *row.file);
}

void fold_into(MessageRow& e, const MessageRow& row) {
  if (e.file && row.file && !e.file->file_head && row.file->file_head) e.file->file_head = row.file->file_head;
  e.delivered = e.delivered || row.delivered;
  e.deleted = e.deleted || row.deleted;
  e.notified = e.notified || row.notified;
  if (!e.ack_hash) e.ack_hash = row.ack_hash;
  if (e.ref_kind == 0) {
    e.ref_kind = row.ref_kind;
    e.ref_ts = row.ref_ts;
  }
  e.recovered = e.recovered && row.recovered;
  merge_wave_outcome(e, row.wave_secs, row.wave_out, row.wave_env);
  if (std::llabs(row.star) > std::llabs(e.star)) e.star = row.star;
  if (!e.author && row.author) e.author = row.author;
}

using Rows = std::vector<MessageRow>;

// The rows of time `t`: rows are in ascending time order, so they are one run.
std::pair<Rows::iterator, Rows::iterator> same_time(Rows& rows, std::int64_t t) {
  const auto lo = std::ranges::lower_bound(rows, t, {}, &MessageRow::timestamp);
  return {lo, std::ranges::upper_bound(lo, rows.end(), t, {}, &MessageRow::timestamp)};
}

primitives::Blake3Digest payload_hash(const MessageRow& r) { return primitives::blake3(row_payload_bytes(r)); }

// Within the run of its time, a row goes after the rows whose payload hashes
// lower, and before the last one whose hash is its own.
void ordered_insert(Rows& rows, Rows::iterator lo, Rows::iterator hi, MessageRow row) {
  auto at = lo;
  if (lo != hi) {
    const primitives::Blake3Digest key = payload_hash(row);
    at = std::upper_bound(lo, hi, key,
                          [](const primitives::Blake3Digest& k, const MessageRow& e) { return k < payload_hash(e); });
    if (at != lo && payload_hash(*std::prev(at)) == key) --at;
  }
  rows.insert(at, std::move(row));
}

}  // namespace

void merge_wave_outcome(MessageRow& row, std::uint32_t wave_secs, std::uint8_t wave_out, base::ByteView wave_env) {
  if (wave_out != 0) {
    if (row.wave_out == 0) {
      row.wave_secs = wave_secs;
      row.wave_out = wave_out;
    } else {
      if (wave_rank(wave_out) > wave_rank(row.wave_out)) row.wave_out = wave_out;
      row.wave_secs = std::max(row.wave_secs, wave_secs);
    }
  }
  if (!wave_env.empty() && row.wave_env.empty()) row.wave_env.assign(wave_env.begin(), wave_env.end());
}

bool message_payload_eq(const ControlValue& a, const ControlValue& b) {
  // The key encoding holds exactly the items each kind compares.
  return encode_pk_value(a) == encode_pk_value(b);
}

void merge_message_row(Conversation& conversation, MessageRow row) {
  Rows& rows = conversation.rows;
  auto [lo, hi] = same_time(rows, row.timestamp);
  for (;;) {
    conversation.row_digest.reset();
    const auto slot = [&](auto pred) {
      return std::find_if(lo, hi, [&](const MessageRow& e) { return e.is_outgoing == row.is_outgoing && pred(e); });
    };
    if (blank(row) && row.wave_out == 0) {
      // A blank companion of a file row arriving second.
      const auto file_row = slot([](const MessageRow& e) { return e.file.has_value(); });
      if (file_row != hi) {
        file_row->delivered = file_row->delivered || row.delivered;
        file_row->notified = file_row->notified || row.notified;
        return;
      }
    } else if (row.file) {
      // A file row arriving after its blank companion takes its place.
      const auto blank_row = slot([](const MessageRow& e) { return blank(e) && e.wave_out == 0; });
      if (blank_row != hi) {
        row.delivered = row.delivered || blank_row->delivered;
        row.notified = row.notified || blank_row->notified;
        rows.erase(blank_row);
        std::tie(lo, hi) = same_time(rows, row.timestamp);
        continue;
      }
    }
    break;
  }
  const auto copy = std::find_if(lo, hi, [&](const MessageRow& e) { return duplicates(e, row); });
  if (copy != hi) {
    fold_into(*copy, row);
    return;
  }
  if (!row.recovered) {
    // A confirmed row takes the place of a recovered one, at its own place in the order.
    const auto stale = std::find_if(lo, hi, [](const MessageRow& e) { return e.recovered; });
    if (stale != hi) {
      rows.erase(stale);
      std::tie(lo, hi) = same_time(rows, row.timestamp);
    }
  }
  ordered_insert(rows, lo, hi, std::move(row));
}

void merge_message_rows(Conversation& conversation, std::vector<MessageRow> rows) {
  // A row merges only with the rows of its own time, so rows of times the
  // conversation lacks merge among themselves first and then join the held
  // rows in one ordered pass; the others merge one by one.
  Conversation fresh;
  for (MessageRow& row : rows) {
    const auto [lo, hi] = same_time(conversation.rows, row.timestamp);
    if (lo != hi) {
      merge_message_row(conversation, std::move(row));
    } else {
      merge_message_row(fresh, std::move(row));
    }
  }
  conversation.row_digest.reset();
  if (fresh.rows.empty()) return;
  Rows& held = conversation.rows;
  const std::size_t middle = held.size();
  held.reserve(middle + fresh.rows.size());
  std::move(fresh.rows.begin(), fresh.rows.end(), std::back_inserter(held));
  std::inplace_merge(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(middle), held.end(),
                     [](const MessageRow& a, const MessageRow& b) { return a.timestamp < b.timestamp; });
}

}  // namespace qorvat::conversation
