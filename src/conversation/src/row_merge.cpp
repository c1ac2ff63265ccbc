#include "qorvat/conversation/row_merge.hpp"

#include <algorithm>
#include <cstdlib>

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

struct OrderKey {
  std::int64_t time;
  primitives::Blake3Digest digest;
  auto operator<=>(const OrderKey&) const = default;
};

OrderKey order_key(const MessageRow& r) { return {r.timestamp, primitives::blake3(row_payload_bytes(r))}; }

// Element `i` against `key`, hashing the element only when the times tie.
std::strong_ordering compare_at(const MessageRow& e, const OrderKey& key) {
  if (e.timestamp != key.time) return e.timestamp <=> key.time;
  return primitives::blake3(row_payload_bytes(e)) <=> key.digest;
}

void ordered_insert(std::vector<MessageRow>& rows, MessageRow row) {
  const OrderKey key = order_key(row);
  std::size_t index = 0;
  if (!rows.empty()) {
    std::size_t base = 0, size = rows.size();
    while (size > 1) {
      const std::size_t half = size / 2;
      const std::size_t mid = base + half;
      if (compare_at(rows[mid], key) != std::strong_ordering::greater) base = mid;
      size -= half;
    }
    index = compare_at(rows[base], key) == std::strong_ordering::less ? base + 1 : base;
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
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
  std::vector<MessageRow>& rows = conversation.rows;
  for (;;) {
    conversation.row_digest.reset();
    const auto same_slot = [&](const MessageRow& e) {
      return e.timestamp == row.timestamp && e.is_outgoing == row.is_outgoing;
    };
    if (blank(row) && row.wave_out == 0) {
      auto file_row = std::ranges::find_if(rows, [&](const MessageRow& e) { return same_slot(e) && e.file; });
      if (file_row != rows.end()) {
        file_row->delivered = file_row->delivered || row.delivered;
        file_row->notified = file_row->notified || row.notified;
        return;
      }
    } else if (row.file) {
      auto blank_row =
          std::ranges::find_if(rows, [&](const MessageRow& e) { return same_slot(e) && blank(e) && e.wave_out == 0; });
      if (blank_row != rows.end()) {
        row.delivered = row.delivered || blank_row->delivered;
        row.notified = row.notified || blank_row->notified;
        rows.erase(blank_row);
        continue;
      }
    }
    break;
  }
  auto copy = std::ranges::find_if(rows, [&](const MessageRow& e) { return duplicates(e, row); });
  if (copy != rows.end()) {
    fold_into(*copy, row);
    return;
  }
  if (!row.recovered) {
    auto stale =
        std::ranges::find_if(rows, [&](const MessageRow& e) { return e.timestamp == row.timestamp && e.recovered; });
    if (stale != rows.end()) {
      *stale = std::move(row);
      return;
    }
  }
  ordered_insert(rows, std::move(row));
}

}  // namespace qorvat::conversation
