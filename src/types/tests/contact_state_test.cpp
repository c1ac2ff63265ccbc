#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/types/contact_state.hpp"

namespace qorvat::types {
namespace {

using qxd::Kind;
using qxd::QxdType;

using base::testing::filled;

base::Bytes body(std::vector<std::pair<const char*, QxdType>> fields) {
  qxd::QxdSection s("contact_state");
  for (auto& [k, v] : fields) s.add_value(k, std::move(v));
  base::Bytes out;
  s.encode_body_into(out);
  return out;
}

TEST(ContactState, RoundTripsTheFieldsItKeeps) {
  Contact c;
  c.id = filled(1);
  c.identity_key = filled(2);
  c.trust_level = 3;
  c.friendship_id = filled(4);
  c.added = -5;
  c.roster_updated = 77;
  c.published_name = "Zoë";
  c.pubkey = filled(6);
  c.sibling = true;
  auto bytes = encode_contact_state(c);
  ASSERT_TRUE(bytes.has_value());

  Contact back;  // the caller presets identity, pubkey and sibling
  back.identity_key = c.identity_key;
  back.pubkey = c.pubkey;
  back.sibling = true;
  ASSERT_TRUE(decode_contact_state(back, *bytes).has_value());
  EXPECT_EQ(back, c);

  // roster_updated equal to added is not written and loads as added.
  c.roster_updated = c.added;
  auto plain = encode_contact_state(c);
  Contact again;
  ASSERT_TRUE(decode_contact_state(again, *plain).has_value());
  EXPECT_EQ(again.roster_updated, -5);
  // The reader never takes pubkey or sibling from the record.
  EXPECT_FALSE(again.pubkey);
  EXPECT_FALSE(again.sibling);
}

TEST(ContactState, FallbacksAndParseErrors) {
  Contact c;
  c.published_name = "kept";
  ASSERT_TRUE(decode_contact_state(c, body({{"trust_level", QxdType::u3(9)},
                                            {"added", QxdType::u5(12)},
                                            {"id", QxdType::bytes(Kind::hb, base::Bytes(31, 1))},
                                            {"unknown_key", QxdType::x("ignored")}}))
                  .has_value());
  EXPECT_EQ(c.trust_level, 0);
  EXPECT_EQ(c.added, 12);  // an integer reads as its ticks
  EXPECT_EQ(c.roster_updated, 12);
  EXPECT_EQ(c.id, Contact{}.id);  // not 32 bytes: left as it was
  EXPECT_EQ(c.published_name, "kept");

  Contact d;
  d.published_name = "untouched";
  auto r = decode_contact_state(d, body({{"pubkey", QxdType::bytes(Kind::hb, base::Bytes(32, 1))}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().rfind("Contact state parse: ", 0), 0u) << r.error();
  EXPECT_EQ(d.published_name, "untouched");
}

// Stored contact records are pinned by digest: the encoder must write the same bytes.
TEST(ContactState, StoredBytesAreFixed) {
  Contact full;
  full.id = filled(1);
  full.identity_key = filled(2);
  full.trust_level = 3;
  full.friendship_id = filled(4);
  full.added = -5;
  full.roster_updated = 77;
  full.published_name = "Zo\xC3\xAB";
  full.pubkey = filled(6);
  full.sibling = true;
  Contact bare;
  bare.id = filled(9);
  struct Case {
    const char* name;
    const Contact* contact;
    const char* digest;
  };
  const Case cases[] = {
      {"full", &full, "aa777ab59d39024697c5c78c15cfabf8b3a3d1418ea66721e8a884ac939b4e1e"},
      {"bare", &bare, "2b92d77c23ae8c43625603bbfb61072a2409ee90a7161e03a3ef5065ac227c5f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::to_hex(primitives::blake3(encode_contact_state(*c.contact).value())), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace qorvat::types
