#include "qorvat/storage/conversation_rows.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "qorvat/storage/row_problem.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::storage {
namespace {

constexpr std::size_t kRowKeyBytes = 16;
constexpr std::uint8_t kWindowSet = 0x02;
constexpr std::uint8_t kWindowComplete = 0x01;

yelb::YelbError row_error(pelkoro::TableError problem) {
  return yelb::YelbError::vault(corrupt_row_fmt(std::move(problem)));
}

struct OrderedKey {
  std::uint64_t time = 0;
  std::array<std::uint8_t, 8> tie{};
  const pelkoro::PkValue* key = nullptr;
};

std::optional<OrderedKey> ordered(const pelkoro::PkValue& pk) {
  if (const auto* k = std::get_if<std::uint64_t>(&pk)) return OrderedKey{*k, {}, &pk};
  const auto* b = std::get_if<base::Bytes>(&pk);
  if (b == nullptr || b->size() != kRowKeyBytes) return std::nullopt;
  OrderedKey out{base::load_u64_be(b->data()), {}, &pk};
  std::memcpy(out.tie.data(), b->data() + 8, 8);
  return out;
}

const qxd::QxdType* first_value(const qxd::TypedSection& s, std::string_view name) {
  for (const qxd::QxdField& f : s.fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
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
  c.history = conversation::HistoryWindow{time->ticks64().value_or(0),
                                          complete != nullptr && complete->as_u8().value_or(0) != 0};
}

}  // namespace

std::expected<void, yelb::YelbError> load_conversation_rows(conversation::Conversation& conversation,
                                                            const std::shared_ptr<yelb::DeviceVault>& vault) {
  // Opening the table first replays a write group a crash left pending.
  if (auto table = pelkoro::ByteTable::load(vault); !table) return std::unexpected(row_error(table.error()));
  const pelkoro::TableId& table = conversation.token;
  auto stored = pelkoro::vault_get_text_err(*vault, pelkoro::catalog_key(table));
  if (!stored) return std::unexpected(row_error(pelkoro::TableError::store(std::move(stored.error()))));
  std::vector<pelkoro::PkValue> keys;
  if (*stored) {
    auto catalog = pelkoro::decode_catalog(**stored);
    if (!catalog) return std::unexpected(row_error(catalog.error()));
    keys = std::move(*catalog);
  }
  std::vector<OrderedKey> order;
  order.reserve(keys.size());
  for (const pelkoro::PkValue& pk : keys) {
    if (auto k = ordered(pk)) order.push_back(*k);
  }
  std::stable_sort(order.begin(), order.end(), [](const OrderedKey& a, const OrderedKey& b) {
    return a.time != b.time ? a.time < b.time : a.tie < b.tie;
  });

  conversation.rows.clear();
  conversation.row_digest.reset();
  conversation.hydrated = false;
  conversation.rows.reserve(order.size());
  std::vector<pelkoro::PkValue> wanted;
  wanted.reserve(order.size());
  for (const OrderedKey& k : order) wanted.push_back(*k.key);
  auto loaded = pelkoro::load_table_rows(*vault, table, wanted);
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto& row = loaded[i];
    if (!row) return std::unexpected(row_error(row.error()));
    if (!*row) continue;
    auto decoded = decode_message_row(**row, static_cast<std::int64_t>(order[i].time));
    if (decoded) conversation.rows.push_back(std::move(*decoded));
  }
  conversation.hydrated = true;
  return {};
}

base::Bytes encode_conv_state(const conversation::Conversation& conversation) {
  base::ByteWriter w;
  w.u32_le(conversation.unread);
  const std::int64_t oldest = conversation.history ? conversation.history->oldest : 0;
  w.u64_le(static_cast<std::uint64_t>(oldest));
  std::uint8_t flags = 0;
  if (conversation.history) flags = kWindowSet | (conversation.history->complete ? kWindowComplete : 0);
  w.u8(flags);
  return w.take();
}

void load_conv_state(conversation::Conversation& conversation, std::span<const std::uint8_t, 32> older_id,
                     yelb::DeviceVault& vault) {
  auto compact = vault.get(entry_key(entry_names::conv_state, conversation.token));
  if (compact && *compact && (*compact)->size() == kConvStateBytes) {
    const base::Bytes& b = **compact;
    conversation.unread = base::load_u32_le(b.data());
    const std::uint8_t flags = b[12];
    if (flags & kWindowSet) {
      conversation.history =
          conversation::HistoryWindow{static_cast<std::int64_t>(base::load_u64_le(b.data() + 4)),
                                      (flags & kWindowComplete) != 0};
    }
    return;
  }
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
