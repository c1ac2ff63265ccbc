// The avatar's jobs against the in-process service: uploading, the start-up sync's
// outcomes, a friend's avatar through the wall and the scoped slot (a second
// picture replacing the first), the own avatar recovered, and a slot deleted.

#include <gtest/gtest.h>

#include "avatar_testing.hpp"
#include "base/testing/bytes.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "qorvat/avatar/avatar_jobs.hpp"
#include "qorvat/storage/scoped_publish.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"
#include "yelb/testing/memory_vault_test.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::avatar {
namespace {

using base::testing::filled;
using testing::pin_of;
using ::zemk::testing::FakeZemkService;


// A second square picture, made by the encoder.
const base::Bytes& other_square_av1() {
  // Encoded once on first use and then shared. 16 is the smallest side the encoder takes, and
  // value() throws if the encode fails.
  static const base::Bytes av1 = encode_av1_wh(std::vector<float>(16 * 16 * 3, 0.8f), 16, 16, 0).value();
  return av1;
}

// One in-process service, one manual clock and one owner with a single device. Time moves only
// when a test or a helper advances the clock, so which of two avatar copies is newer is decided by
// the test.
struct AvatarJobsTest : yelb::testing::MemoryVaultTest<0x3C> {
  FakeZemkService fake;
  base::ManualClock clock;
  AvatarOwner owner{::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xD1))),
                    filled(0x44), filled(0x71)};
  const std::array<std::uint8_t, 64> pin = pin_of(0x10, 0x20);

  // The base class prepares the vault, so its SetUp runs first. The service is then given a fleet
  // chain under the owner's handle proof that holds just this device.
  void SetUp() override {
    MemoryVaultTest::SetUp();
    const std::vector<::zemk::DeviceSigner> fleet = {owner.device};
    fake.store_fleet_chain(owner.handle_proof, ::zemk::testing::fleet_chain_of(owner.handle_proof, fleet));
  }
  // Every call moves the clock on by one second, so a test that needs two equal times must not
  // call this between them. The returned service points at the fixture's clock and must not
  // outlive it.
  AvatarService service() {
    // Each signed request is a document of its own time (the service takes one once).
    clock.advance(std::chrono::seconds(1));
    return AvatarService{fake.endpoint(), &clock, &system_av1_decoder()};
  }
  // Matches whole lines, not parts of them. The log keeps growing during a test, so a line from an
  // earlier step still counts until clear_log is called.
  bool logged(std::string_view line) {
    for (const auto& l : logging::read_log_texts()) {
      if (l == line) return true;
    }
    return false;
  }
  std::string slot() const { return avatar_slot_text(pin); }
  // A wall copy as another device of the identity would have put it, created now.
  void plant_wall_copy(base::ByteView av1, std::optional<std::string_view> name) {
    fake.store_avatar_slot(slot(), build_signed_avatar_doc(av1, pin_key(), filled(0x55), name, clock).value());
  }
  // The first half of the pin is the key that wall copies are sealed under; the slot's text is
  // made from the whole pin.
  std::span<const std::uint8_t, 32> pin_key() const { return std::span<const std::uint8_t, 64>(pin).first<32>(); }
};

// Two signatures are involved. The document is signed by a key derived from the device seed and
// the identity seed together, whereas the avatar_put request is signed by the device key itself.
// The pixels on the wall open under the pin's key, not under the identity seed that seals the
// vault copy.
TEST_F(AvatarJobsTest, UploadPutsTheVaultCopyOnThePinsSlotSignedByTheHandleAvatarKey) {
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  auto uploaded = upload_own_avatar(service(), owner, pin, "Ana", *h.vault);
  ASSERT_TRUE(uploaded) << uploaded.error();
  EXPECT_EQ(*uploaded, slot());
  EXPECT_TRUE(logged("Avatar: Uploaded to ZEMK (key: " + slot().substr(0, 8) + "...)"));
  const base::Bytes wall = fake.avatar_slot(slot()).value();
  EXPECT_EQ(open_avatar_name(wall, pin_key()), "Ana");
  EXPECT_EQ(storage::open_avatar_wrapper(avatar_pixels_field(wall).value(), pin_key()).value(), testing::kSquareAv1);
  const auto header = qxd::parse_verified_header(wall).value();
  const auto handle_key = public_key_of_seed(handle_avatar_seed(owner.device.ed25519().seed(), owner.identity_seed).span());
  EXPECT_TRUE(std::ranges::equal(header.signer_pubkey->payload(), handle_key));
  ASSERT_EQ(fake.received("avatar_put").size(), 1u);
  EXPECT_EQ(fake.received("avatar_put")[0].signer, owner.device.ed25519().public_key());
}

// The vault is looked at first, so without a local copy neither the fleet chain is requested nor
// anything uploaded.
TEST_F(AvatarJobsTest, UploadWithoutAVaultCopyAsksNothing) {
  EXPECT_EQ(upload_own_avatar(service(), owner, pin, std::nullopt, *h.vault).error(), "No local avatar to upload");
  EXPECT_TRUE(fake.received("fleet_get").empty());
  EXPECT_TRUE(fake.received("avatar_put").empty());
}

// The steps build on each other through the vault, the slot and the clock, so their order matters.
// A record comes back only in the step where the wall copy is adopted; having nothing to sync,
// publishing the local copy and failing all give an empty result and are told apart by their log
// lines.
TEST_F(AvatarJobsTest, StartupSyncOutcomes) {
  // Nothing anywhere.
  EXPECT_FALSE(startup_avatar_sync(service(), owner, pin, std::nullopt, *h.vault));
  EXPECT_TRUE(logged("Avatar: nothing to sync (startup)"));

  // A local copy and an empty wall: published.
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  EXPECT_FALSE(startup_avatar_sync(service(), owner, pin, std::nullopt, *h.vault));
  EXPECT_TRUE(logged("Avatar sync: Server empty, uploading local"));
  EXPECT_TRUE(logged("Avatar: local newer \u2014 published to ZEMK (startup sync)"));
  ASSERT_TRUE(fake.avatar_slot(slot()));

  // A newer wall copy (another sibling picked a picture since): adopted, with its name.
  clock.advance(std::chrono::seconds(30));
  plant_wall_copy(other_square_av1(), "Bo");
  auto adopted = startup_avatar_sync(service(), owner, pin, std::nullopt, *h.vault);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->name, "Bo");
  ASSERT_TRUE(adopted->picture);
  EXPECT_EQ(adopted->picture->side, 16u);
  EXPECT_TRUE(logged("Avatar: ZEMK copy newer \u2014 adopted it (startup sync)"));
  // Adopting rewrites the vault entry: the new picture now opens under the identity seed, although
  // the wall held it sealed under the pin's key.
  const base::Bytes now_local = h.vault->get(avatar_entry(owner.identity_seed)).value().value();
  EXPECT_EQ(open_avatar_with_seed(avatar_pixels_field(now_local).value(), owner.identity_seed).value(), other_square_av1());

  // Another refusal fails the sync without an upload.
  logging::clear_log();
  fake.refuse_next("avatar_get", "rate_limited", "slow", 429);
  // The publishing step already left requests behind, so the count is compared with this reading
  // and not with zero. Uploading after a failed read could overwrite a newer picture on the wall.
  const std::size_t puts = fake.received("avatar_put").size();
  EXPECT_FALSE(startup_avatar_sync(service(), owner, pin, std::nullopt, *h.vault));
  EXPECT_TRUE(logged("Avatar: startup ZEMK sync skipped/failed: Server returned 429 Too Many Requests"));
  EXPECT_EQ(fake.received("avatar_put").size(), puts);
}

// With the clock standing still, both documents carry the same creation time. A tie is neither
// adopted nor uploaded: one avatar_get goes out and no avatar_put.
TEST_F(AvatarJobsTest, EqualTimesAreInSync) {
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  // The wall copy built on the same clock reading as the vault copy.
  fake.store_avatar_slot(slot(), [&] {
    qxd::QxdBuilder b(clock);
    const auto sealed = seal_avatar_payload(testing::kSquareAv1, pin_key()).value();
    b.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', sealed)}});
    return b.build().value();
  }());
  // Put together directly because service() would advance the clock.
  const AvatarService s{fake.endpoint(), &clock, &system_av1_decoder()};
  EXPECT_FALSE(startup_avatar_sync(s, owner, pin, std::nullopt, *h.vault));
  EXPECT_TRUE(logged("Avatar: already in sync with ZEMK"));
  EXPECT_EQ(fake.received("avatar_get").size(), 1u);
  EXPECT_TRUE(fake.received("avatar_put").empty());
}

// Adds a friend whose public key plays two parts: it names the vault entry for the cached copy and
// the label of the scoped content. The friend's pin is the fixture's pin, so plant_wall_copy fills
// the friend's wall slot.
struct ContactAvatarTest : AvatarJobsTest {
  // The friend: its identity's public key names its scoped label; its pin its wall slot.
  const std::array<std::uint8_t, 32> friend_seed = filled(0x61);
  const std::array<std::uint8_t, 32> friend_public = public_key_of_seed(friend_seed);
  const std::array<std::uint8_t, 32> fanout = filled(0x62);

  // With a fanout key the job can read the scoped slot; without one the wall is the remaining
  // source.
  ContactAvatarJob job(bool with_fanout) const {
    ContactAvatarJob j;
    j.storage_seed = friend_public;
    j.pin = pin;
    j.contact_id = filled(0x63);
    if (with_fanout) j.fanout = fanout;
    return j;
  }
  // Publishes as the owner's device with the friend's fanout key as the one reader. The clock is
  // advanced for the same reason as in service(). A failed ASSERT leaves just this helper, and the
  // calling test goes on.
  void publish_scoped(base::ByteView av1) {
    const storage::ScopedContext context{fake.endpoint(), owner.device, owner.handle_proof, &clock};
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(storage::publish_scoped_content(av1, {fanout}, storage::avatar_scope_label(friend_public), context));
  }
  std::optional<Avatar> decoded(base::ByteView av1) { return decode_avatar_bytes(av1, system_av1_decoder()); }
};

// The avatar_get count stays at 1 after the second fetch, which proves that the vault answered.
// The name comes back as well, so a contact's cached copy keeps its name, unlike the own copy.
TEST_F(ContactAvatarTest, TheWallCopyIsFetchedOnceThenReadFromTheVault) {
  plant_wall_copy(testing::kSquareAv1, "Cy");
  const ContactAvatarRecord first = fetch_contact_avatar(service(), job(false), *h.vault);
  ASSERT_TRUE(first.picture);
  EXPECT_EQ(first.name, "Cy");
  EXPECT_EQ(first.contact_id, filled(0x63));
  EXPECT_EQ(fake.received("avatar_get").size(), 1u);
  const ContactAvatarRecord second = fetch_contact_avatar(service(), job(false), *h.vault);
  ASSERT_TRUE(second.picture);
  EXPECT_EQ(second.name, "Cy");
  EXPECT_EQ(fake.received("avatar_get").size(), 1u);
}

// An all-zero pin names no wall slot and there is no fanout key for the scoped one, so the result
// is empty without a request of either kind.
TEST_F(ContactAvatarTest, AZeroPinWithoutFanoutAsksNothing) {
  ContactAvatarJob j = job(false);
  j.pin = {};
  const ContactAvatarRecord r = fetch_contact_avatar(service(), j, *h.vault);
  EXPECT_FALSE(r.picture);
  EXPECT_TRUE(fake.received("avatar_get").empty());
  EXPECT_TRUE(fake.received("blob_get").empty());
}

// Scoped content is a picture without a name, hence the empty name. The pictures are compared
// after decoding, since the cached copy also holds its content slot and is not the bare AV1
// stream.
TEST_F(ContactAvatarTest, AFriendsSecondScopedPictureReplacesTheFirst) {
  publish_scoped(testing::kSquareAv1);
  const ContactAvatarRecord first = fetch_contact_avatar(service(), job(true), *h.vault);
  ASSERT_TRUE(first.picture);
  EXPECT_FALSE(first.name);
  EXPECT_EQ(*first.picture, *decoded(testing::kSquareAv1));
  EXPECT_TRUE(logged("AVATAR: fetched from our scoped slot"));

  // Unchanged: the reader slot is read again, the content is not.
  const std::size_t reads = fake.received("blob_get").size();
  const ContactAvatarRecord same = fetch_contact_avatar(service(), job(true), *h.vault);
  ASSERT_TRUE(same.picture);
  EXPECT_EQ(fake.received("blob_get").size(), reads + 1);

  publish_scoped(other_square_av1());
  const ContactAvatarRecord second = fetch_contact_avatar(service(), job(true), *h.vault);
  ASSERT_TRUE(second.picture);
  EXPECT_EQ(*second.picture, *decoded(other_square_av1()));
  EXPECT_NE(*second.picture, *first.picture);

  // With the service gone the cached copy still shows.
  fake.inject(FakeZemkService::Fault::connect, {}, 10);
  const ContactAvatarRecord offline = fetch_contact_avatar(service(), job(true), *h.vault);
  ASSERT_TRUE(offline.picture);
  EXPECT_EQ(*offline.picture, *decoded(other_square_av1()));
}

TEST_F(ContactAvatarTest, ACachedCopyThatNoLongerOpensIsEvictedBeforeTheWallIsAsked) {
  // Sealed under filled(9) and not under the pin's key, so the cached document parses but its
  // pixels do not open.
  ASSERT_TRUE(h.vault->put(avatar_entry(friend_public), testing::avatar_document(testing::kSquareAv1, filled(9))));
  // With the wall answering not_found, nothing can refill the vault entry, so its absence at the
  // end shows the eviction.
  fake.refuse_next("avatar_get", "not_found", "none");
  const ContactAvatarRecord r = fetch_contact_avatar(service(), job(false), *h.vault);
  EXPECT_FALSE(r.picture);
  EXPECT_TRUE(logged("Avatar: cached bytes failed to decode, evicting poisoned vault entry"));
  EXPECT_FALSE(h.vault->get(avatar_entry(friend_public)).value());
}

// The wall copy is opened with the pin's key and stored again under the identity seed, so later
// reads need neither the service nor the pin. Another pin leads to another slot, which is empty
// here and gives no record.
TEST_F(AvatarJobsTest, TheOwnAvatarComesBackFromTheWall) {
  plant_wall_copy(testing::kSquareAv1, "Ana");
  auto r = recover_own_avatar(service(), owner.identity_seed, pin, *h.vault);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "Ana");
  ASSERT_TRUE(r->picture);
  const base::Bytes local = h.vault->get(avatar_entry(owner.identity_seed)).value().value();
  EXPECT_TRUE(open_and_decode_avatar(local, owner.identity_seed, system_av1_decoder()));
  // An empty slot gives nothing.
  EXPECT_FALSE(recover_own_avatar(service(), owner.identity_seed, pin_of(1, 2), *h.vault));
}

TEST_F(AvatarJobsTest, DeletingTheOldSlot) {
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  ASSERT_TRUE(upload_own_avatar(service(), owner, pin, std::nullopt, *h.vault));
  // Another device's handle-avatar key may not delete it.
  const auto stranger = primitives::Ed25519KeyPair::from_seed(filled(0xEE));
  // The deleting key is derived from the device key and the identity seed. The stranger has the
  // right identity seed but another device key, so it arrives at a different signer and the
  // service refuses it.
  EXPECT_TRUE(delete_avatar_slot(service(), stranger, owner.identity_seed, pin).error().starts_with("not_owner: "));
  auto deleted = delete_avatar_slot(service(), owner.device.ed25519(), owner.identity_seed, pin);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(fake.avatar_slot(slot()));
  // An all-zero pin asks nothing.
  const std::size_t asked = fake.received("avatar_delete").size();
  // A zero pin counts as success, because there is no slot to delete; the unchanged request count
  // shows that nothing was sent.
  EXPECT_TRUE(delete_avatar_slot(service(), owner.device.ed25519(), owner.identity_seed, std::array<std::uint8_t, 64>{}));
  EXPECT_EQ(fake.received("avatar_delete").size(), asked);
  // A 500 without an error document is no deletion.
  fake.on("avatar_delete", [](FakeZemkService&, const ::zemk::testing::ServiceRequest&) {
    return service_client::HttpReply{base::Bytes{'o', 'o', 'p', 's'}, 500};
  });
  EXPECT_EQ(delete_avatar_slot(service(), owner.device.ed25519(), owner.identity_seed, pin).error(),
            "Server returned 500 Internal Server Error");
}

// Uploading first means that some slot holds the avatar throughout the rotation. The old slot is
// deleted only after the upload under the new pin has worked; a failed upload ends the rotation
// there.
TEST_F(AvatarJobsTest, RotationUploadsUnderTheNewPinBeforeDeletingTheOld) {
  const auto fresh = pin_of(0x30, 0x40);
  // Without a vault copy nothing moves and the old slot keeps serving.
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  ASSERT_TRUE(upload_own_avatar(service(), owner, pin, std::nullopt, *h.vault));
  // Removing the vault copy makes the upload fail before the service is asked, while the old slot
  // is still filled from the upload above.
  ASSERT_TRUE(h.vault->delete_entry(avatar_entry(owner.identity_seed)));
  rotate_avatar_pin(service(), owner, fresh, pin, std::nullopt, *h.vault);
  EXPECT_TRUE(logged("AVATAR: pin-rotate upload failed (old slot left serving, pin dangling until the next set): "
                     "No local avatar to upload"));
  EXPECT_TRUE(fake.avatar_slot(slot()));

  // With the vault copy back, the same rotation goes through: the picture sits under the fresh pin
  // and the old slot is empty.
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  rotate_avatar_pin(service(), owner, fresh, pin, "Ana", *h.vault);
  EXPECT_TRUE(logged("AVATAR: re-uploaded under the rotated pin (removal heal)"));
  EXPECT_TRUE(logged("AVATAR: old wall slot deleted — departed device's pin is dead"));
  EXPECT_FALSE(fake.avatar_slot(slot()));
  EXPECT_TRUE(fake.avatar_slot(avatar_slot_text(fresh)));
}

// The own vault copy holds no name, so the current one is passed in and sealed into a newly built
// wall document along with the picture. Without a local picture there is nothing to build it from,
// and the republish is logged as skipped.
TEST_F(AvatarJobsTest, TheNameRepublishCarriesTheCurrentName) {
  republish_avatar_name(service(), owner, pin, "Ana", *h.vault);
  EXPECT_TRUE(logged("AVATAR: name republish skipped (No local avatar to upload)"));
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, owner.identity_seed, *h.vault, clock));
  republish_avatar_name(service(), owner, pin, "Ana B.", *h.vault);
  EXPECT_TRUE(logged("AVATAR: wall blob republished with the current preferred name"));
  EXPECT_EQ(open_avatar_name(fake.avatar_slot(slot()).value(), pin_key()), "Ana B.");
}

}  // namespace
}  // namespace qorvat::avatar
