/*
 * Checks the bytes that key a stored message row. A control value becomes ff 01, a tag byte, a
 * sub-kind byte and seven optional fields; part() and absent() spell that layout out by hand, so
 * the expected bytes do not come from the encoder under test. The second test fills one row step
 * by step to show which of its contents supplies the key.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/vectors.hpp"
#include "qorvat/storage/row_key.hpp"

namespace qorvat::storage {
namespace {

using base::testing::hex;

using base::testing::filled;

using base::testing::cat;

// A present field: 01, the length as four little-endian bytes, then the data. Just the low length
// byte is set, so b must be shorter than 256 bytes.
base::Bytes part(const base::Bytes& b) {
  base::Bytes out = {0x01, static_cast<std::uint8_t>(b.size()), 0, 0, 0};
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

base::Bytes absent(std::size_t n) { return base::Bytes(n, 0x00); }

TEST(RowKey, ControlValueEncodings) {
  ControlValue t0;
  ControlValue t1;
  t1.tag = 1;
  t1.ts = 5;
  ControlValue t2;
  t2.tag = 2;
  t2.id.fill(0x16);
  t2.nonce = filled(0xA1);
  ControlValue t2dev = t2;
  t2dev.sub_kind = 1;
  t2dev.dev = filled(0xD5);
  ControlValue t2id = t2;
  t2id.sub_kind = 6;
  ControlValue t3 = {};
  t3.tag = 3;
  t3.nonce = filled(0xA1);
  t3.num = 7;
  t3.ctl_tag = 0x01020304;
  t3.set = 9;
  ControlValue t3s1 = t3;
  t3s1.sub_kind = 1;
  // Sub-kind 5 under tag 3 is written as 03, not as 5 + 1, and the nonce and num set above are
  // left out.
  ControlValue t3s5 = t3;
  t3s5.sub_kind = 5;
  ControlValue t4;
  t4.tag = 4;
  t4.sub_kind = 2;

  const base::Bytes id(16, 0x16), nonce(32, 0xA1), dev(32, 0xD5);
  // The tag is stored plus one, and the fields run ts, id, nonce, dev, num, ctl_tag, set. The
  // sub-kind decides which are written: t2id holds a nonce, yet 2/6 writes the id alone.
  struct Case {
    const char* what;
    ControlValue v;
    base::Bytes want;
  } cases[] = {
      {"tag 0", t0, hex("ff01010000000000000000")},
      {"tag 1", t1, hex("ff010200" "01" "08000000" "0500000000000000" "000000000000")},
      {"tag 2/0 without dev", t2, cat({hex("ff010301"), absent(1), part(id), part(nonce), absent(4)})},
      {"tag 2/1 with dev", t2dev, cat({hex("ff010302"), absent(1), part(id), part(nonce), part(dev), absent(3)})},
      {"tag 2/6", t2id, cat({hex("ff010307"), absent(1), part(id), absent(5)})},
      {"tag 3/0", t3, cat({hex("ff010401"), absent(2), part(nonce), absent(1), part(hex("0700000000000000")),
                           part(hex("04030201")), part(hex("09"))})},
      {"tag 3/1", t3s1, cat({hex("ff010402"), absent(2), part(nonce), absent(1), part(hex("0700000000000000")),
                             part(hex("04030201")), absent(1)})},
      {"tag 3/other", t3s5, cat({hex("ff010403"), absent(5), part(hex("04030201")), absent(1)})},
      {"tag 4", t4, hex("ff01050300000000000000")},
  };
  EXPECT_EQ(cases[0].want.size(), 11u);
  for (const auto& c : cases) EXPECT_EQ(encode_pk_value(c.v), c.want) << c.what;
}

TEST(RowKey, RowPicksControlThenFileThenContent) {
  conversation::MessageRow row;
  EXPECT_TRUE(row_pk_bytes(row).empty());
  row.content = "hi";
  EXPECT_EQ(row_pk_bytes(row), hex("6869"));
  row.file = conversation::RowFile{};
  row.file->file_name = "f";
  EXPECT_EQ(row_pk_bytes(row), conversation::encode_hashed_blob_payload(*row.file));
  EXPECT_EQ(row_pk_bytes(row)[1], 0x02);
  // File and content are still set here, so a control value wins over both, even with tag 0.
  row.control = ControlValue{};
  EXPECT_EQ(row_pk_bytes(row), hex("ff01010000000000000000"));
}

}  // namespace
}  // namespace qorvat::storage
