// The picked avatar's worker against the in-process service: shown, cached,
// uploaded, published, and the old slot deleted only after the upload, with a
// failed deletion logged as the orphan it leaves.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "logging/log_reader.hpp"
#include "picture_samples.hpp"
#include "qorvat/attachments/avatar_pick.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "yelb/testing/memory_vault_test.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::attachments {
namespace {

using base::testing::filled;
using ::zemk::testing::FakeZemkService;

// Pins built from different fill bytes differ in every position, so the old and new slots cannot
// share a name by a common prefix.
std::array<std::uint8_t, 64> pick_pin(std::uint8_t fill) {
  std::array<std::uint8_t, 64> p{};
  p.fill(fill);
  return p;
}

// Joins the vault from the base fixture with a fake service, a hand-driven clock and one device
// signer. The callback leaves its pixels in shown, which stays empty when a pick fails before
// display.
struct AvatarPickTest : yelb::testing::MemoryVaultTest<0x2D> {
  FakeZemkService fake;
  base::ManualClock clock;
  zemk::DeviceSigner device = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xD1)));
  const std::array<std::uint8_t, 32> seed = filled(0x44), hp = filled(0x71);
  std::optional<base::Bytes> shown;

  // The chain is stored under the same proof and signer that job() puts into each pick, so the
  // service knows the device that signs.
  void SetUp() override {
    MemoryVaultTest::SetUp();
    const std::vector<zemk::DeviceSigner> fleet = {device};
    fake.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, fleet));
  }
  // An empty old_pin stands for a first pick. The new pin is fixed, so tests can look up the slot
  // it names.
  PickedAvatarJob job(std::optional<std::array<std::uint8_t, 64>> old_pin) {
    PickedAvatarJob j;
    j.file = testing::png_of(base::Bytes(40 * 30 * 3, 200), 40, 30);
    j.identity_seed = seed;
    j.device = device;
    j.handle_proof = hp;
    j.new_pin = pick_pin(0x0B);
    j.old_pin = old_pin;
    j.name = "Ana";
    return j;
  }
  // The service is local to this call and the callback captures the fixture, so the work has to be
  // finished when run returns. The checks that follow it rely on that.
  void run(PickedAvatarJob j) {
    clock.advance(std::chrono::seconds(1));
    const avatar::AvatarService service{fake.endpoint(), &clock, &avatar::system_av1_decoder()};
    process_picked_avatar(service, std::move(j), *h.vault, [this](base::Bytes b) { shown = std::move(b); });
  }
  bool logged(std::string_view line) {
    // The whole text must match, so a changed word or an added suffix fails the test.
    for (const auto& l : logging::read_log_texts()) {
      if (l == line) return true;
    }
    return false;
  }
};

TEST_F(AvatarPickTest, APickIsShownCachedUploadedAndTheOldSlotDeleted) {
  const auto old_pin = pick_pin(0x0A);
  // The old slot gets a document signed with the handle seed derived from this device and
  // identity, so there is a real slot to delete.
  fake.store_avatar_slot(avatar::avatar_slot_text(old_pin), [&] {
    const auto handle = avatar::handle_avatar_seed(device.ed25519().seed(), seed);
    return avatar::build_signed_avatar_doc(base::Bytes{1, 2, 3}, std::span<const std::uint8_t, 64>(old_pin).first<32>(),
                                           handle.span(), std::nullopt).value();
  }());
  run(job(old_pin));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), std::size_t{kAvatarSide} * kAvatarSide * 3);
  EXPECT_TRUE(logged("avatar picker: encoded + saved"));
  EXPECT_TRUE(logged("avatar picker: ZEMK upload ok"));
  EXPECT_TRUE(logged("SCOPED: no readers yet (no fleet key, no egged friends) \u2014 slots follow the next publish"));
  EXPECT_TRUE(logged("avatar picker: old wall slot deleted (pin rotated)"));
  EXPECT_TRUE(fake.avatar_slot(avatar::avatar_slot_text(pick_pin(0x0B))));
  EXPECT_FALSE(fake.avatar_slot(avatar::avatar_slot_text(old_pin)));
  // The vault entry must open with the identity seed and decode. Its mere presence would not show
  // that the saved picture is usable.
  EXPECT_TRUE(avatar::open_and_decode_avatar(h.vault->get(avatar::avatar_entry(seed)).value().value(), seed,
                                             avatar::system_av1_decoder()));
}

TEST_F(AvatarPickTest, AFirstPickDeletesNothing) {
  run(job(std::nullopt));
  EXPECT_TRUE(logged("avatar picker: ZEMK upload ok"));
  EXPECT_TRUE(fake.received("avatar_delete").empty());
}

TEST_F(AvatarPickTest, ADeletionAnswered500LeavesTheOrphanLine) {
  // The log line quotes the status 500, not the body "no".
  fake.on("avatar_delete", [](FakeZemkService&, const ::zemk::testing::ServiceRequest&) {
    return service_client::HttpReply{base::Bytes{'n', 'o'}, 500};
  });
  run(job(pick_pin(0x0A)));
  EXPECT_TRUE(logged("avatar picker: old slot delete failed (orphan blob remains): Server returned 500 Internal Server Error"));
}

TEST_F(AvatarPickTest, AFailedUploadDeletesNothing) {
  // With the upload refused, the old slot still holds the last good picture, so no deletion may be
  // sent even though the old pin is known. The code and the message both reach the log.
  fake.refuse_next("avatar_put", "locked", "no");
  run(job(pick_pin(0x0A)));
  EXPECT_TRUE(logged("avatar picker: ZEMK upload failed: Avatar upload rejected by ZEMK locked: no"));
  EXPECT_TRUE(fake.received("avatar_delete").empty());
}

TEST_F(AvatarPickTest, APictureThatDoesNotDecodeChangesNothing) {
  PickedAvatarJob j = job(pick_pin(0x0A));
  // Three bytes match no image format. Decoding comes before the callback, the vault write and the
  // upload, so none of them may happen.
  j.file = {1, 2, 3};
  run(std::move(j));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(logged("avatar picker: decode failed: Failed to decode image: unrecognised image format"));
  EXPECT_FALSE(h.vault->get(avatar::avatar_entry(seed)).value());
  EXPECT_TRUE(fake.received("avatar_put").empty());
}

}  // namespace
}  // namespace qorvat::attachments
