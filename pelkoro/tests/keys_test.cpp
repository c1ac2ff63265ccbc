/*
 * Checks how catalog and row keys are derived, first against a BLAKE3 derivation over hand-built
 * input, then against fixed results, and last for which inputs share a key.
 */
#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "pelkoro/keys.hpp"
#include "primitives/blake3.hpp"

namespace pelkoro {
namespace {

using base::testing::filled;

bool same(const EntryKey& k, const base::Secret<32>& s) { return std::equal(k.begin(), k.end(), s.data()); }

TEST(Keys, Derivations) {
  const TableId table = filled(0x7A);
  base::Bytes catalog(table.begin(), table.end());
  // The catalog input is the 32 table bytes followed by eight zero bytes.
  catalog.resize(40, 0);
  EXPECT_TRUE(same(catalog_key(table), primitives::blake3_derive_key("pelkoro.byte-table.catalog.v0", catalog)));

  // The table's length comes first, as eight big-endian bytes (0x20 is 32), then the table id and
  // the raw key bytes.
  base::Bytes row = {0, 0, 0, 0, 0, 0, 0, 0x20};
  row.insert(row.end(), table.begin(), table.end());
  row.insert(row.end(), {'k', 'e', 'y'});
  EXPECT_TRUE(same(row_key(table, std::string("key")), primitives::blake3_derive_key("pelkoro.byte-table.row.v0", row)));
}

// Catalog and row keys name stored data: these bytes must never change.
TEST(Keys, Pinned) {
  EXPECT_EQ(base::to_hex(catalog_key(filled(0x7A))), "da87ec890256b22ab5001c0e98099bb3ebad0c3dc9e5c93b9c3f1ad2155081e4");
  EXPECT_EQ(base::to_hex(row_key(filled(0x7A), std::string("key"))), "07de9e7cdfa022adfa60a5af1fde0ac453bb077b5a1c43ce609b6545256602ee");
}

TEST(Keys, RowKeyIgnoresTheKeyKind) {
  const TableId table = filled(0x7A);
  // An integer counts as its eight big-endian bytes, so 1 and that byte string name the same row
  // entry.
  EXPECT_EQ(row_key(table, std::uint64_t{1}), row_key(table, base::Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(row_key(table, std::string("ab")), row_key(table, base::Bytes{'a', 'b'}));
  EXPECT_NE(row_key(table, std::uint64_t{1}), row_key(filled(0x7B), std::uint64_t{1}));
  EXPECT_NE(catalog_key(table), catalog_key(filled(0x7B)));
  EXPECT_NE(catalog_key(table), row_key(table, base::Bytes{}));
}

}  // namespace
}  // namespace pelkoro
