/*
 * Publishes a small content to a set of readers through a fake service and reads it back the way a
 * reader would. A publication uploads one encrypted blob and writes one slot per reader, each
 * holding a capsule that leads to the blob. Recording the capsule in the vault is a separate step
 * by the caller, and a later grant works from that record. The tests therefore follow the order
 * publish, record, grant, and look at what happens when a step is left out or a slot is refused.
 */
#include "qorvat/storage/scoped_publish.hpp"

#include <gtest/gtest.h>

#include "blob_testing.hpp"
#include "primitives/aead.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::storage {
namespace {

using testing::filled;
using zemk::testing::FakeZemkService;

class ScopedPublishTest : public testing::BlobVaultTest {
 protected:
  FakeZemkService service;
  base::ManualClock clock;
  // Takes the service's endpoint and the clock's address while it is constructed, so both have to
  // be declared before it.
  ScopedContext context{service.endpoint(), zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x44))),
                        filled(0x77), &clock};
  zemk::Key32 owner = filled(0x0A);
  // The record is stored under this label, while a grant job is given the owner; the two meet
  // because the label is computed from the owner.
  base::Bytes label = avatar_scope_label(owner);
  ScopedReader r1 = filled(0x31), r2 = filled(0x32), r3 = filled(0x33);

  // What reader `r` opens through its slot, or nothing.
  std::optional<base::Bytes> open_as(const ScopedReader& r) {
    // Two lookups: the slot name comes from reader and label, and the capsule inside gives the
    // blob's id in bytes 0 to 31 and its key in bytes 32 to 63.
    auto slot = service.blob(scoped_slot_name(zemk::scoped_slot_id(r, label)));
    if (!slot) return std::nullopt;
    auto capsule = zemk::open_scoped_slot(r, label, *slot);
    if (!capsule) return std::nullopt;
    const auto c = capsule->span();
    auto blob = service.blob(scoped_slot_name(std::span<const std::uint8_t, 32>(c.first<32>())));
    // The blob starts with its 24-byte nonce; without this check the subtraction below would wrap
    // around for a shorter blob. The content id is also the associated data, so a blob stored
    // under another id does not open.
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
  auto pub = publish_scoped_content(avatar, {r1}, label, context);
  ASSERT_TRUE(pub.has_value()) << pub.error();
  EXPECT_EQ(pub->written, 1u);
  EXPECT_TRUE(pub->failed.empty());
  // 24 bytes of nonce, the 4 bytes of content and a 16-byte tag.
  EXPECT_EQ(service.blob(scoped_slot_name(pub->content_id))->size(), 24u + 4 + 16);
  EXPECT_EQ(open_as(r1), avatar);
  EXPECT_FALSE(open_as(r2).has_value());

  // A grant without a record writes nothing; after the record, r2 opens the same blob.
  ScopedGrantJob job{{r2}, h.vault, owner, context};
  // An empty result means that no reader failed, not that a slot was written, so open_as has to
  // tell the two cases apart.
  EXPECT_TRUE(grant_scoped_reader(job).empty());
  EXPECT_FALSE(open_as(r2).has_value());
  record_scoped_publish(label, pub->capsule.span(), *h.vault);
  EXPECT_TRUE(grant_scoped_reader(job).empty());
  EXPECT_EQ(open_as(r2), avatar);
  EXPECT_FALSE(open_as(r3).has_value());

  // Publishing again makes a new blob and the record follows it.
  auto again = publish_scoped_content({}, {r1}, label, context);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->content_id, pub->content_id);
  // Empty content is still published: nonce and tag alone make 40 bytes.
  EXPECT_EQ(service.blob(scoped_slot_name(again->content_id))->size(), 40u);
  record_scoped_publish(label, again->capsule.span(), *h.vault);
  auto recorded = scoped_published_record(label, *h.vault);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_TRUE(std::equal(recorded->span().begin(), recorded->span().end(), again->capsule.span().begin()));
}

TEST_F(ScopedPublishTest, FailedSlotsAreReportedAndNoSlotAtAllIsAnError) {
  // r2's slot belongs to another device, so its write is refused.
  ScopedContext other = context;
  // The same endpoint with another signing key acts as a second device, which claims r2's slot
  // first.
  other.signer = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x45)));
  ASSERT_TRUE(publish_scoped_content(base::Bytes{9}, {r2}, label, other).has_value());

  auto pub = publish_scoped_content(base::Bytes{7}, {r1, r2}, label, context);
  ASSERT_TRUE(pub.has_value()) << pub.error();
  EXPECT_EQ(pub->written, 1u);
  // One refused slot does not fail the publication as long as another was written; the refused
  // reader is handed back instead.
  EXPECT_EQ(pub->failed, std::vector<ScopedReader>{r2});
  const auto lines = logged();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("SCOPED: slot write failed (one reader): "); }),
            1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SCOPED: published 41 bytes, 1/2 reader slot(s) written"), lines.end());

  // No slot written: an error, so the caller does not record the publication.
  auto none = publish_scoped_content(base::Bytes{7}, {r2}, label, context);
  EXPECT_EQ(none.error(), "scoped: no reader slot written (0/1)");
  // The content goes up before the slots, so this fault shows as an upload error and not as "no
  // reader slot written".
  service.inject(FakeZemkService::Fault::connect, "blob_put");
  EXPECT_TRUE(publish_scoped_content(base::Bytes{7}, {r1}, label, context).error().starts_with("scoped: content upload failed: "));

  // The grant reports the reader it could not reach.
  record_scoped_publish(label, pub->capsule.span(), *h.vault);
  EXPECT_EQ(grant_scoped_reader({{r2, r3}, h.vault, owner, context}), std::vector<ScopedReader>{r2});
  EXPECT_EQ(open_as(r3), base::Bytes{7});
}

}  // namespace
}  // namespace qorvat::storage
