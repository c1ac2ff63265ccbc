/*
 * Loads a conversation's message rows from its vault table, and reads and writes its unread count
 * and history window. The row loader reads the table's catalog, sorts the keys, decodes the rows,
 * deletes those in the older prefixed form and folds away empty rows that share a file row's time
 * and direction. The conversation's token names both the table and the compact state record. When
 * that record is absent or has the wrong size, the state comes from an older contact record.
 */
#include "qorvat/storage/conversation_rows.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/encoding.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/log_helpers.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "qorvat/storage/row_catalog.hpp"
#include "qorvat/storage/row_problem.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::storage {
namespace {

// Bits of the flags byte that ends the compact state. The set bit tells a stored window whose
// oldest time is 0 from no window at all, since both write 0 as the time.
constexpr std::uint8_t kWindowSet = 0x02;
constexpr std::uint8_t kWindowComplete = 0x01;

const qxd::QxdType* first_value(const qxd::TypedSection& s, std::string_view name) {
  for (const qxd::QxdField& f : s.fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

std::string label(const pelkoro::TableId& table) { return base::to_hex(base::ByteView(table).first(4)); }

// A row of the older stored form: its last "content" is text that begins with the old prefix.
bool older_form(const pelkoro::Row& row) {
  for (auto it = row.rbegin(); it != row.rend(); ++it) {
    if (it->first != row_field::content) continue;
    const auto* text = std::get_if<std::string>(&it->second);
    return text != nullptr && text->starts_with(kOldRowPrefix);
  }
  return false;
}

// Deletes the rows of `keys` and their catalog entries in one commit.
std::expected<void, yelb::YelbError> drop_older_rows(const std::shared_ptr<yelb::DeviceVault>& vault,
                                                     const pelkoro::TableId& table,
                                                     const std::vector<pelkoro::PkValue>& keys) {
  auto store = pelkoro::ByteTable::load(vault);
  if (!store) return std::unexpected(table_vault_error(store.error()));
  // An op with nullopt deletes its key. The catalog write joins the same list, so no commit
  // removes rows while leaving their keys in the catalog.
  std::vector<pelkoro::WalOp> ops;
  ops.reserve(keys.size() + 1);
  for (const pelkoro::PkValue& key : keys) ops.push_back({pelkoro::row_key(table, key), std::nullopt});
  auto catalog = stored_row_catalog(*vault, table);
  if (!catalog) return std::unexpected(catalog.error());
  const auto removed = std::erase_if(*catalog, [&](const pelkoro::PkValue& pk) {
    return std::ranges::find(keys, pk) != keys.end();
  });
  if (removed > 0) ops.push_back({pelkoro::catalog_key(table), pelkoro::encode_catalog(*catalog)});
  if (auto done = store->commit(ops); !done) return std::unexpected(table_vault_error(done.error()));
  return {};
}

// Empty text alone is not enough: a control, a file, a reference or a wave outcome gives a row
// meaning without text, and such rows must stay.
bool blank_twin_candidate(const conversation::MessageRow& r) {
  return r.content.empty() && !r.control && !r.file && r.ref_kind == 0 && r.wave_out == 0;
}

// Removes the empty rows that share time and direction with a file row; the
// count removed.
std::size_t fold_blank_twins(std::vector<conversation::MessageRow>& rows) {
  // Time and direction together form the slot. With an outgoing file row at 500, an empty outgoing
  // row at 500 goes, while an empty incoming row at 500 stays.
  std::set<std::pair<std::int64_t, bool>> file_slots;
  for (const auto& r : rows) {
    if (r.file) file_slots.emplace(r.timestamp, r.is_outgoing);
  }
  if (file_slots.empty()) return 0;
  return std::erase_if(rows, [&](const conversation::MessageRow& r) {
    return blank_twin_candidate(r) && file_slots.contains({r.timestamp, r.is_outgoing});
  });
}

// The unread and history fields of a stored contact record.
void older_state(conversation::Conversation& c, base::ByteView stored) {
  auto section = qxd::TypedSection::parse(types::contact_state_schema(), stored);
  if (!section) return;
  if (const auto* v = first_value(*section, "unread")) c.unread = v->as_u32().value_or(0);
  const auto* oldest = first_value(*section, "hist_oldest");
  if (oldest == nullptr) return;
  auto time = qxd::OrvenTime::from_value(*oldest);
  if (!time) return;
  const auto* complete = first_value(*section, "hist_complete");
  c.history = conversation::HistoryState::stored(time->ticks64().value_or(0),
                                                 complete != nullptr && complete->as_u8().value_or(0) != 0);
}

}  // namespace

std::expected<void, yelb::YelbError> load_conversation_rows(conversation::Conversation& conversation,
                                                            const std::shared_ptr<yelb::DeviceVault>& vault) {
  // Opening the table first replays a write group a crash left pending.
  if (auto table = pelkoro::ByteTable::load(vault); !table) return std::unexpected(table_vault_error(table.error()));
  const pelkoro::TableId& table = conversation.token;
  auto keys = stored_row_catalog(*vault, table);
  if (!keys) return std::unexpected(keys.error());
  std::vector<OrderedRowKey> order;
  order.reserve(keys->size());
  for (const pelkoro::PkValue& pk : *keys) {
    if (auto k = ordered_row_key(pk)) order.push_back(*k);
  }
  std::stable_sort(order.begin(), order.end());

  // The old rows go only once the catalog has been read, so an earlier failure leaves the
  // conversation as it was. From here until the older rows are dropped, hydrated stays false, so
  // an error return leaves the load marked as incomplete.
  conversation.rows.clear();
  conversation.row_digest.reset();
  conversation.hydrated = false;
  conversation.rows.reserve(order.size());
  std::vector<pelkoro::PkValue> wanted;
  wanted.reserve(order.size());
  for (const OrderedRowKey& k : order) wanted.push_back(*k.key);
  auto loaded = pelkoro::load_table_rows(*vault, table, wanted);
  std::vector<pelkoro::PkValue> flag_day;
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto& row = loaded[i];
    if (!row) return std::unexpected(table_vault_error(row.error()));
    // A catalog key without a stored row is passed over; a read error stops the load.
    if (!*row) continue;
    if (older_form(**row)) {
      flag_day.push_back(std::move(wanted[i]));
      continue;
    }
    // The time comes from the row's key, so order and loaded must stay in step by index. A row
    // that fails to decode is missing from the list but stays in the vault.
    auto decoded = decode_message_row(**row, static_cast<std::int64_t>(order[i].time));
    if (!decoded) continue;
    if (decoded->is_outgoing) conversation::raise_message_stamp(decoded->timestamp);
    conversation.rows.push_back(std::move(*decoded));
  }
  if (!flag_day.empty()) {
    if (auto dropped = drop_older_rows(vault, table, flag_day); !dropped) return dropped;
    log_info_values("STORAGE: flag day \u2014 dropped {} pre-typed prefixed row(s) from conversation {}",
                    {logging::LogValue::of_unsigned(flag_day.size()), display_to_string(label(table))});
  }
  conversation.hydrated = true;
  // Folding changes only the list in memory; the empty rows remain stored. The digest is cleared
  // because the set of rows has changed.
  if (const std::size_t folded = fold_blank_twins(conversation.rows); folded > 0) {
    conversation.row_digest.reset();
    log_info_values("STORAGE: {} blank twin row(s) of file qorvats folded away for conversation {}",
                    {logging::LogValue::of_unsigned(folded), display_to_string(label(table))});
  }
  return {};
}

// Unread fills bytes 0 to 3 and the oldest time bytes 4 to 11, both little-endian, with the flags
// in byte 12. Unread 3 with a complete window back to 100 gives 03 00 00 00, then 64 and seven
// zero bytes, then flags 03.
base::Bytes encode_conv_state(const conversation::Conversation& conversation) {
  base::ByteWriter w;
  w.u32_le(conversation.unread);
  const std::int64_t oldest = conversation.history ? conversation.history->hist_oldest : 0;
  w.u64_le(static_cast<std::uint64_t>(oldest));
  std::uint8_t flags = 0;
  if (conversation.history) flags = kWindowSet | (conversation.history->hist_complete ? kWindowComplete : 0);
  w.u8(flags);
  return w.take();
}

void load_conv_state(conversation::Conversation& conversation, std::span<const std::uint8_t, 32> older_id,
                     yelb::DeviceVault& vault) {
  auto compact = vault.get(entry_key(entry_names::conv_state, conversation.token));
  // The size is checked before the fixed offsets are read. A read error, a missing entry and a
  // wrong size all lead to the older record.
  if (compact && *compact && (*compact)->size() == kConvStateBytes) {
    const base::Bytes& b = **compact;
    conversation.unread = base::load_u32_le(b.data());
    const std::uint8_t flags = b[12];
    if (flags & kWindowSet) {
      conversation.history = conversation::HistoryState::stored(
          static_cast<std::int64_t>(base::load_u64_le(b.data() + 4)), (flags & kWindowComplete) != 0);
    }
    return;
  }
  // Defaults are set first because older_state leaves alone whatever it cannot read.
  conversation.unread = 0;
  conversation.history.reset();
  auto older = vault.get(entry_key(entry_names::state, older_id));
  if (older && *older) older_state(conversation, **older);
}

std::expected<void, yelb::YelbError> store_conv_state(const conversation::Conversation& conversation,
                                                     yelb::DeviceVault& vault) {
  return vault.put(entry_key(entry_names::conv_state, conversation.token), encode_conv_state(conversation));
}

}  // namespace qorvat::storage
