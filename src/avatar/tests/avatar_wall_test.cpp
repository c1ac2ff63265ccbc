// The wall's requests, how its answers read, the start-up sync's decision table
// and the deletion's reply check.

#include <gtest/gtest.h>

#include "avatar_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"

namespace qorvat::avatar {
namespace {

using base::testing::filled;
using testing::pin_of;
using service_client::ZemkRefusal;


// A document created at `ticks`, or without a creation time.
base::Bytes doc_at(std::optional<std::int64_t> ticks) {
  qxd::QxdBuilder b = ticks ? qxd::QxdBuilder() : qxd::QxdBuilder::without_creation_time();
  if (ticks) b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(*ticks)));
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', base::Bytes(45, 1))}});
  return b.build().value();
}

TEST(AvatarSlotText, IsTheSlotKeyInUnpaddedUrlSafeBase64) {
  EXPECT_EQ(avatar_slot_text(pin_of(0x11, 0)), std::string(43, 'A'));
  const std::string text = avatar_slot_text(pin_of(0, 0xFF));
  EXPECT_EQ(text.size(), 43u);
  EXPECT_EQ(text.substr(0, 4), "____");
  EXPECT_EQ(slot_text_for_log(text), "________...");
}

TEST(HandleAvatarSeed, IsThePlainHashOfBothSeedsAndTheTag) {
  base::Bytes input(32, 0x01);
  input.insert(input.end(), 32, 0x02);
  for (char c : std::string_view("handle-avatar")) input.push_back(static_cast<std::uint8_t>(c));
  ASSERT_EQ(input.size(), 77u);
  const auto seed = handle_avatar_seed(filled(0x01), filled(0x02));
  const auto want = primitives::blake3(input);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), seed.span().begin()));
  EXPECT_FALSE(std::ranges::equal(handle_avatar_seed(filled(0x03), filled(0x02)).span(), seed.span()));
}

TEST(AvatarRequests, GetNamesTheSlotAndPutCarriesProofAndDocument) {
  base::ManualClock clock;
  const std::string slot = avatar_slot_text(pin_of(1, 2));
  const base::Bytes get = build_avatar_get(slot, clock).value();
  const auto header = qxd::parse_verified_header(get).value();
  EXPECT_FALSE(header.signer_pubkey);
  EXPECT_EQ(avatar_doc_created_at(get), qxd::OrvenTime::now(clock));
  qxd::SectionSchema schema;
  schema.name = "avatar_get";
  schema.fields.push_back({"key", qxd::TypeConstraint::Code::AnyString, true, {}, {}});
  const auto section = qxd::read_typed_section(schema, get).value();
  EXPECT_EQ(section.fields.at(0).values.at(0).as_string().value(), slot);

  const qxd::QxdSection put = avatar_put_section(slot, filled(0x77), base::Bytes{9, 9});
  ASSERT_EQ(put.fields.size(), 3u);
  EXPECT_EQ(put.fields[0].name, "key");
  EXPECT_EQ(put.fields[1].name, "handle_proof");
  EXPECT_EQ(qxd::bytes32_of(put.fields[1].values.at(0), qxd::Kind::hP), filled(0x77));
  EXPECT_EQ(put.fields[2].name, "avatar_qxd");
  const auto* wrapped = put.fields[2].values.at(0).get_if<qxd::Wrapped>();
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->algorithm, 'e');
  EXPECT_EQ(wrapped->bytes, (base::Bytes{9, 9}));
}

TEST(AvatarRequests, DeleteIsSignedByTheHandleAvatarKeyOverTheRawSlotKey) {
  const auto old_pin = pin_of(0x10, 0x20);
  const auto built = build_avatar_delete(filled(0x01), filled(0x02), old_pin);
  ASSERT_TRUE(built) << built.error();
  const base::Bytes& doc = *built;
  const auto seed = handle_avatar_seed(filled(0x01), filled(0x02));
  const auto pair = primitives::Ed25519KeyPair::from_seed(seed.span());
  qxd::SectionSchema schema;
  schema.name = "avatar_delete";
  schema.fields.push_back({"key", qxd::TypeConstraint::Code::AnyString, true, {}, {}});
  schema.fields.push_back({"signature", qxd::TypeConstraint::Code::Ed25519Signature, true, {}, {}});
  const auto header = qxd::parse_verified_header(doc);
  ASSERT_TRUE(header) << header.error();
  ASSERT_TRUE(header->signer_pubkey);
  EXPECT_TRUE(std::ranges::equal(header->signer_pubkey->payload(), pair.public_key()));
  const auto read = qxd::read_typed_section(schema, doc);
  ASSERT_TRUE(read) << read.error().display();
  const auto& section = *read;
  EXPECT_EQ(section.fields.at(0).values.at(0).as_string().value(), avatar_slot_text(old_pin));
  const auto sig = section.fields.at(1).values.at(0).crypto_bytes().value();
  const base::Bytes slot_key(old_pin.begin() + 32, old_pin.end());
  EXPECT_TRUE(primitives::ed25519_verify(pair.public_key(), slot_key, sig));
}

TEST(AvatarDocCreatedAt, IntegerTimesOnly) {
  EXPECT_EQ(avatar_doc_created_at(doc_at(1234)), 1234);
  EXPECT_EQ(avatar_doc_created_at(doc_at(-5)), -5);
  EXPECT_FALSE(avatar_doc_created_at(doc_at(std::nullopt)));
  EXPECT_FALSE(avatar_doc_created_at(base::Bytes{1, 2, 3}));
  qxd::QxdBuilder f;
  f.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::f6(1.5)));
  f.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', base::Bytes(45, 1))}});
  EXPECT_FALSE(avatar_doc_created_at(f.build().value()));
  base::Bytes altered = doc_at(99);
  altered.back() ^= 0x01;
  EXPECT_FALSE(avatar_doc_created_at(altered));
}

TEST(AvatarGetReply, EmptySlotCopyOrFailure) {
  using Body = std::expected<base::Bytes, std::string>;
  const base::Bytes copy = doc_at(7);
  const struct {
    const char* what;
    std::uint16_t status;
    Body body;
    std::optional<ZemkRefusal> refusal;
    int kind;  // 0 empty, 1 copy, 2 failed
    std::string text;
  } cases[] = {
      {"404", 404, Body(base::Bytes{1}), std::nullopt, 0, ""},
      {"empty 200", 200, Body(base::Bytes{}), std::nullopt, 0, ""},
      {"not_found", 200, Body(base::Bytes{1}), ZemkRefusal{"not_found", "x"}, 0, ""},
      {"copy", 200, Body(copy), std::nullopt, 1, ""},
      {"other refusal", 200, Body(base::Bytes{1}), ZemkRefusal{"rate_limited", "slow"}, 2,
       "Server error frame rate_limited: slow"},
      {"500", 500, Body(copy), std::nullopt, 2, "Server returned 500 Internal Server Error"},
      {"unreadable body", 200, Body(std::unexpected(std::string("cut"))), std::nullopt, 2, "Read body: cut"},
  };
  for (const auto& c : cases) {
    const WallAnswer a = read_avatar_get_reply(c.status, c.body, c.refusal);
    ASSERT_EQ(static_cast<int>(a.index()), c.kind) << c.what;
    if (c.kind == 1) EXPECT_EQ(std::get<WallCopy>(a).document, copy);
    if (c.kind == 2) EXPECT_EQ(std::get<WallFailed>(a).text, c.text) << c.what;
  }
}

TEST(StartupSyncPlan, EveryRowOfTheTable) {
  const struct {
    const char* what;
    WallAnswer wall;
    std::optional<std::int64_t> local;
    std::size_t plan;  // index in SyncPlan
    std::string reason;
  } cases[] = {
      {"empty, local", WallEmpty{}, 10, 0, "Server empty"},
      {"empty, none", WallEmpty{}, std::nullopt, 3, ""},
      {"untimed copy, local", WallCopy{doc_at(std::nullopt)}, 10, 0, "Server copy has no timestamp"},
      {"older copy, local", WallCopy{doc_at(5)}, 10, 0, "Local newer (10 > 5)"},
      {"newer copy, local", WallCopy{doc_at(20)}, 10, 1, ""},
      {"equal copy, local", WallCopy{doc_at(10)}, 10, 2, ""},
      {"timed copy, none", WallCopy{doc_at(20)}, std::nullopt, 1, ""},
      {"untimed copy, none", WallCopy{doc_at(std::nullopt)}, std::nullopt, 1, ""},
      {"failed", WallFailed{"Server returned 503 Service Unavailable"}, 10, 4, ""},
  };
  for (const auto& c : cases) {
    const SyncPlan p = plan_startup_sync(c.wall, c.local);
    ASSERT_EQ(p.index(), c.plan) << c.what;
    if (const auto* up = std::get_if<SyncUpload>(&p)) EXPECT_EQ(up->reason, c.reason) << c.what;
    if (const auto* adopt = std::get_if<SyncAdopt>(&p)) EXPECT_EQ(adopt->local_present, c.local.has_value()) << c.what;
  }
}

TEST(AvatarDeleteReply, OnlyA2xxWithABodyCounts) {
  using Body = std::expected<base::Bytes, std::string>;
  EXPECT_TRUE(read_avatar_delete_reply(200, Body(base::Bytes{1}), std::nullopt));
  EXPECT_TRUE(read_avatar_delete_reply(204, Body(base::Bytes{}), std::nullopt));
  // A 500 without an error document used to count as deleted.
  EXPECT_EQ(read_avatar_delete_reply(500, Body(base::Bytes{1, 2}), std::nullopt).error(),
            "Server returned 500 Internal Server Error");
  EXPECT_EQ(read_avatar_delete_reply(200, Body(std::unexpected(std::string("reset"))), std::nullopt).error(),
            "avatar_delete body: reset");
  EXPECT_EQ(read_avatar_delete_reply(200, Body(base::Bytes{1}), ZemkRefusal{"not_owner", "wrong key"}).error(),
            "not_owner: wrong key");
}

}  // namespace
}  // namespace qorvat::avatar
