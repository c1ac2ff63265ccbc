#include "qorvat/storage/scoped_publish.hpp"

#include <gtest/gtest.h>

#include "blob_testing.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::storage {
namespace {

using testing::filled;
using zemk::testing::FakeZemkService;

class ScopedPublishTest : public testing::BlobVaultTest {
 protected:
  FakeZemkService service;
  base::ManualClock clock;
  ScopedContext context{service.endpoint(), zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x44))),
                        filled(0x77), &clock};
  zemk::Key32 owner = filled(0x0A);
  base::Bytes label = avatar_scope_label(owner);
  ScopedReader r1 = filled(0x31), r2 = filled(0x32), r3 = filled(0x33);

  static bool was_logged(std::string_view text) {
    const auto lines = logged();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  // What reader `r` opens through its slot, or nothing.
  std::optional<base::Bytes> open_as(const ScopedReader& r) {
    auto slot = service.blob(scoped_slot_name(zemk::scoped_slot_id(r, label)));
    if (!slot) return std::nullopt;
    auto capsule = zemk::open_scoped_slot(r, label, *slot);
    if (!capsule) return std::nullopt;
    const auto c = capsule->span();
    auto blob = service.blob(scoped_slot_name(std::span<const std::uint8_t, 32>(c.first<32>())));
    if (!blob || blob->size() < 24) return std::nullopt;
    auto plain = primitives::aead_open(primitives::Aead::xchacha20_poly1305,
                                       std::span<const std::uint8_t, 32>(c.subspan<32, 32>()),
                                       base::ByteView(blob->data(), 24), base::ByteView(blob->data() + 24, blob->size() - 24),
                                       c.first<32>());
    if (!plain) return std::nullopt;
    return *plain;
  }
};

TEST_F(ScopedPublishTest, ReaderOpensItAndALaterGrantWorks) {
  const base::Bytes avatar{1, 2, 3, 4};
  auto pub = publish_scoped_content(avatar, {r1}, label, context, *h.vault);
  ASSERT_TRUE(pub.has_value()) << pub.error();
  EXPECT_EQ(pub->written, 1u);
  EXPECT_TRUE(pub->failed.empty());
  EXPECT_EQ(service.blob(scoped_slot_name(pub->content_id))->size(), 24u + 4 + 16);
  EXPECT_EQ(open_as(r1), avatar);
  EXPECT_FALSE(open_as(r2).has_value());
  EXPECT_TRUE(was_logged("SCOPED: published 44 bytes, 1/1 reader slot(s) written"));

  // The publication recorded itself: a later grant gives r2 the same blob, r3 stays out.
  const auto recorded = scoped_published_record(label, *h.vault);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_TRUE(*recorded == pub->capsule);
  ScopedGrantJob job{{r2}, h.vault, owner, context};
  EXPECT_TRUE(grant_scoped_reader(job).empty());
  EXPECT_EQ(open_as(r2), avatar);
  EXPECT_FALSE(open_as(r3).has_value());

  // A grant under a label never published writes and logs nothing.
  logging::clear_log();
  const std::size_t puts = service.count("blob_put");
  EXPECT_TRUE(grant_scoped_reader({{r3}, h.vault, filled(0x0B), context}).empty());
  EXPECT_EQ(service.count("blob_put"), puts);
  EXPECT_TRUE(logged().empty());
}

// A slot is sealed under a key from reader and label with a fixed nonce: sealing
// another capsule for the same reader and label would reuse key and nonce. So a
// label keeps its capsule and new content replaces the blob behind it.
TEST_F(ScopedPublishTest, RepublishingKeepsTheLabelsCapsule) {
  auto first = publish_scoped_content(base::Bytes{1, 2, 3}, {r1}, label, context, *h.vault);
  ASSERT_TRUE(first.has_value()) << first.error();
  const auto r1_slot = service.blob(scoped_slot_name(zemk::scoped_slot_id(r1, label)));
  ASSERT_TRUE(r1_slot.has_value());

  auto again = publish_scoped_content({}, {r1, r2}, label, context, *h.vault);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->content_id, first->content_id);
  EXPECT_TRUE(again->capsule == first->capsule);
  EXPECT_EQ(service.blob(scoped_slot_name(zemk::scoped_slot_id(r1, label))), r1_slot);  // the same bytes
  EXPECT_EQ(service.blob(scoped_slot_name(again->content_id))->size(), 40u);
  EXPECT_EQ(open_as(r1), base::Bytes{});
  EXPECT_EQ(open_as(r2), base::Bytes{});

  // Another label starts with a capsule of its own.
  const base::Bytes other_label = avatar_scope_label(filled(0x0B));
  auto other = publish_scoped_content(base::Bytes{5}, {r1}, other_label, context, *h.vault);
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_NE(other->content_id, first->content_id);

  // Recording another capsule under a published label is refused; the record stays.
  record_scoped_publish(label, other->capsule.span(), *h.vault);
  EXPECT_TRUE(*scoped_published_record(label, *h.vault) == first->capsule);
  EXPECT_TRUE(was_logged("SCOPED: could not record what we published: the label already carries another publication"));
  record_scoped_publish(label, first->capsule.span(), *h.vault);  // the same one: nothing to say
  const auto lines = logged();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("SCOPED: could not record"); }),
            1);
}

TEST_F(ScopedPublishTest, UnreadableRecordPublishesNothing) {
  // The record key: "QORVAT_SCOPED_PUBLISHED_v", a zero byte and the 38-byte avatar label.
  base::Bytes input{'Q', 'O', 'R', 'V', 'A', 'T', '_', 'S', 'C', 'O', 'P', 'E', 'D', '_',
                    'P', 'U', 'B', 'L', 'I', 'S', 'H', 'E', 'D', '_', 'v', 0x00};
  input.insert(input.end(), label.begin(), label.end());
  ASSERT_EQ(input.size(), 64u);
  ASSERT_TRUE(h.vault->put(entry_key("scoped_published", primitives::blake3(input)), base::Bytes(10, 1)));
  EXPECT_EQ(publish_scoped_content(base::Bytes{1}, {r1}, label, context, *h.vault).error(),
            "scoped: published record unreadable: the record holds 10 bytes, not 64");
  EXPECT_EQ(service.count("blob_put"), 0u);
  EXPECT_TRUE(grant_scoped_reader({{r1}, h.vault, owner, context}).empty());
  EXPECT_EQ(service.count("blob_put"), 0u);
}

TEST_F(ScopedPublishTest, FailedSlotsAreReportedAndNoSlotAtAllIsAnError) {
  // r2's slot belongs to another device, so writing it is refused.
  const auto other = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x45)));
  ASSERT_TRUE(zemk::zemk_blob_put(service.endpoint(), scoped_slot_name(zemk::scoped_slot_id(r2, label)),
                                  base::Bytes(80, 0), other, context.hp, clock));

  auto pub = publish_scoped_content(base::Bytes{7}, {r1, r2}, label, context, *h.vault);
  ASSERT_TRUE(pub.has_value()) << pub.error();
  EXPECT_EQ(pub->written, 1u);
  EXPECT_EQ(pub->failed, std::vector<ScopedReader>{r2});
  const auto lines = logged();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("SCOPED: slot write failed (one reader): "); }),
            1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SCOPED: published 41 bytes, 1/2 reader slot(s) written"), lines.end());

  // No slot written: an error, so the caller does not take the publication as done.
  auto none = publish_scoped_content(base::Bytes{7}, {r2}, label, context, *h.vault);
  EXPECT_EQ(none.error(), "scoped: no reader slot written (0/1)");
  service.inject(FakeZemkService::Fault::connect, "blob_put");
  EXPECT_TRUE(publish_scoped_content(base::Bytes{7}, {r1}, label, context, *h.vault)
                  .error()
                  .starts_with("scoped: content upload failed: "));

  // The grant reports the reader it could not reach.
  EXPECT_EQ(grant_scoped_reader({{r2, r3}, h.vault, owner, context}), std::vector<ScopedReader>{r2});
  EXPECT_EQ(open_as(r3), base::Bytes{7});
}

}  // namespace
}  // namespace qorvat::storage
