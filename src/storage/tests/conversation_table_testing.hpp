#pragma once
// Test support: a conversation's byte table written as the message writer lays
// it out (one record per row under a 16-byte key of its time and a tie-break,
// the catalog listing the keys), and stored rows of a plain message.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage::testing {

// The 16-byte row key: the time big-endian, then eight bytes of `tie`.
inline base::Bytes row_key16(std::uint64_t time, std::uint8_t tie = 0) {
  base::ByteWriter w;
  w.u64_be(time);
  for (int i = 0; i < 8; ++i) w.u8(tie);
  return w.take();
}

// A stored message row: its text, time and direction.
inline pelkoro::Row message_record(std::string content, std::int64_t time, bool outgoing = false) {
  return pelkoro::Row{{"content", std::move(content)},
                      {"timestamp", pelkoro::RowTime{time}},
                      {"is_outgoing", std::uint64_t{outgoing ? 1u : 0u}}};
}

// Writes the records and a catalog that lists their keys in the order given, in
// one commit.
inline void seed_table(const std::shared_ptr<yelb::DeviceVault>& vault, const pelkoro::TableId& table,
                       const std::vector<std::pair<pelkoro::PkValue, pelkoro::Row>>& rows) {
  auto store = pelkoro::ByteTable::load(vault);
  ASSERT_TRUE(store) << store.error().text;
  std::vector<pelkoro::WalOp> ops;
  std::vector<pelkoro::PkValue> keys;
  for (const auto& [key, row] : rows) {
    ops.push_back({pelkoro::row_key(table, key), pelkoro::encode_row_record(row)});
    keys.push_back(key);
  }
  ops.push_back({pelkoro::catalog_key(table), pelkoro::encode_catalog(keys)});
  ASSERT_TRUE(store->commit(ops));
}

}  // namespace qorvat::storage::testing
