/*
 * Pins byte for byte what encode_hashed_blob_payload writes for one file.
 */
#include <gtest/gtest.h>

#include "base/testing/vectors.hpp"
#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {
namespace {

TEST(MessageRow, HashedPayloadOfAFile) {
  RowFile f;
  f.file_role = 0;  // written as role + 1
  f.file_hash.fill(0xAB);
  f.file_size = 0x0102;
  f.file_name = "a.png";
  base::Bytes expected = base::testing::hex("ff0201");
  expected.insert(expected.end(), 32, 0xAB);
  // The size in eight little-endian bytes, then the name. With 3 leading and 32 hash bytes, the
  // fixed part is 43.
  auto tail = base::testing::hex("0201000000000000612e706e67");
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(encode_hashed_blob_payload(f), expected);
  EXPECT_EQ(expected.size(), 43u + f.file_name.size());
}

}  // namespace
}  // namespace qorvat::conversation
