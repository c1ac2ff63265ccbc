/*
 * Runs the pull and push of sealed fleet state against a fake service, with real sealing. Each
 * test prepares the slot, the fan-out or a fault, makes a call, then looks at the slot, the
 * request counts and the log. A whole push pulls first, merges the local rows into what it opened,
 * then seals and uploads, so a count of zero for "fstate_put" shows that it stopped before
 * writing. When the slot does not open, the published key fingerprint decides between sealing it
 * anew and refusing.
 */
#include "zemk/fstate_sync.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "fleet_key_testing.hpp"
#include "qxd/signatures.hpp"
#include "yelb/seal.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using Fault = FakeZemkService::Fault;

// Device `a` founds the fleet chain and is thereby a member whose uploads the service accepts.
// Tests use `held` as the fleet's current key and `superseded` as the one it replaced.
class FstateSyncTest : public FleetKeyTest {
 protected:
  void SetUp() override {
    FleetKeyTest::SetUp();
    chain.genesis(a.signer);
    publish_chain();
  }

  // The slot's document as stored, opened with `key`.
  std::optional<FleetStateDocument> slot_under(const FleetKey& key) {
    auto sealed = service.fstate(kFleetHp);
    if (!sealed) return std::nullopt;
    auto plain = yelb::open_with_key(*sealed, key.span());
    if (!plain) return std::nullopt;
    // An empty slot and a wrong key both give nullopt above, but bytes that open and then fail to
    // decode make value() throw, which fails the test.
    return decode_fstate_document(*plain).value();
  }
  // Writes straight into the service's store, with no signature, membership check or pull, so a
  // test can place state under any key. It does not add to the "fstate_put" count.
  void seal_into_slot(const FleetStateDocument& doc, const FleetKey& key) {
    service.store_fstate(kFleetHp, yelb::seal_with_key(build_fstate_document(doc, clock), key.span()).value());
  }
  // A fan-out published for `key` (its wraps do not matter here).
  void publish_fanout_for(const FleetKey& key) {
    // What counts here is the fingerprint: a push that cannot open the slot compares it with the
    // fingerprint of its own key.
    service.store_fanout(kFleetHp, encode_fanout_frame(1, fleet_key_fingerprint(key.span()), a.pub,
                                                       std::vector<SchemeEntry>{{0, base::Bytes(a.pub.begin(), a.pub.end())}},
                                                       {}));
  }
  // Pushes as member `a` with `held`. Leaving out the settings is not the same as passing empty
  // ones: it means that this device has none to offer.
  std::expected<void, FleetPushError> push(std::vector<RosterRow> rows, std::optional<LocalSettings> settings = {}) {
    return push_fleet_state(service.endpoint(), kFleetHp, a.key, held.span(), rows, std::move(settings), clock,
                            nullptr);
  }

  TestDevice a{0xA1};
  FleetKey held{filled32(0x42)};
  FleetKey superseded{filled32(0x41)};
};

// A push the service keeps is told as "fstate" about its handle proof; one it
// refuses is not.
TEST_F(FstateSyncTest, AKeptPushIsNoticedAndARefusedOneIsNot) {
  std::vector<std::pair<std::string, Key32>> told;
  // The callback writes to `told` by reference, so the vector has to outlive the pushes below.
  service.on_notice([&](std::string_view kind, const Key32& hp) { told.emplace_back(std::string(kind), hp); });
  const TestDevice stranger{0xB7};
  // The stranger seals with the right fleet key, so only its missing membership can cause the
  // refusal.
  EXPECT_FALSE(push_fleet_state_sealed(service.endpoint(), kFleetHp, stranger.key, held.span(), FleetStateDocument{},
                                       clock));
  EXPECT_TRUE(told.empty()) << "a non-member's push is refused";
  ASSERT_TRUE(push_fleet_state_sealed(service.endpoint(), kFleetHp, a.key, held.span(), FleetStateDocument{}, clock));
  EXPECT_EQ(told, (std::vector<std::pair<std::string, Key32>>{{"fstate", kFleetHp}}));
}

TEST_F(FstateSyncTest, EmptySlotTakesTheLocalRowsAlone) {
  auto pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_TRUE(pulled);
  // The pull has two layers: the outer result says whether it worked, the inner one whether a
  // document was there. An empty slot is a success without a document.
  EXPECT_FALSE(*pulled);
  ASSERT_TRUE(push({roster_row(9), roster_row(3)}));
  const auto doc = slot_under(held).value();
  ASSERT_EQ(doc.roster.size(), 2u);
  // Pushed as 9 then 3 and stored as 3 then 9: even with nothing to merge against, the rows go
  // through the merge and come out sorted by proof.
  EXPECT_EQ(doc.roster[0].proof, filled32(3));
  EXPECT_EQ(doc.roster[1].proof, filled32(9));
  EXPECT_TRUE(doc.globals.empty());
  EXPECT_TRUE(doc.devices.empty());
  auto again = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(**again, doc);
}

TEST_F(FstateSyncTest, PushWithoutSettingsKeepsThePulledOnes) {
  FleetStateDocument there;
  there.roster = {roster_row(1)};
  there.globals = {GlobalsRow{"display.lang", qxd::QxdType::x("fi"), 5, false}};
  there.devices = {DeviceMap{filled32(7), 5, {DeviceMapRow{"display.scale", qxd::QxdType::x("2"), 5, false}}}};
  seal_into_slot(there, held);
  ASSERT_TRUE(push({roster_row(2)}));
  const auto doc = slot_under(held).value();
  // Row 1 from the slot and row 2 from the push: the push adds to the stored roster and does not
  // replace it.
  EXPECT_EQ(doc.roster.size(), 2u);
  EXPECT_EQ(doc.globals, there.globals);
  EXPECT_EQ(doc.devices, there.devices);
  // With settings the rows merge.
  ASSERT_TRUE(push({}, LocalSettings{{GlobalsRow{"updates.auto", qxd::QxdType::u0(true), 6, false}}, {}}));
  // "display.lang" was in the slot and "updates.auto" came with the push, which makes two.
  EXPECT_EQ(slot_under(held)->globals.size(), 2u);
}

TEST_F(FstateSyncTest, OrphanedSlotIsResealedOnlyByThePublishedKeysHolder) {
  // The slot is under the old key while the fan-out names `held`. The pushing device therefore
  // holds the published key and may replace a state that it cannot open.
  seal_into_slot(FleetStateDocument{{roster_row(1)}, {}, {}}, superseded);
  publish_fanout_for(held);
  ASSERT_TRUE(push({roster_row(2)}));
  EXPECT_TRUE(logged_line(
      "FLEET: slot is sealed under a superseded key (decrypt failed under both XChaCha and legacy ChaCha formats) — "
      "re-sealing from local state, since bytes no device can open are already lost"));
  const auto doc = slot_under(held).value();
  // Row 1 is gone, because a slot that does not open has nothing to merge; only the local row 2 is
  // sealed.
  ASSERT_EQ(doc.roster.size(), 1u);
  EXPECT_EQ(doc.roster[0].proof, filled32(2));
}

TEST_F(FstateSyncTest, DeviceHoldingASupersededKeyNeverOverwritesTheState) {
  // Another device minted `held` and sealed the fleet's state under it; this device
  // still holds `superseded`.
  const FleetStateDocument fleet_state{{roster_row(1), roster_row(5)}, {}, {}};
  // The reverse of the orphaned slot: here the slot and the fan-out agree on `held`, and it is the
  // pushing device whose key is out of date. Sealing its own rows would wipe out rows 1 and 5.
  seal_into_slot(fleet_state, held);
  publish_fanout_for(held);
  const auto before = service.fstate(kFleetHp);
  auto r = push_fleet_state(service.endpoint(), kFleetHp, a.key, superseded.span(), std::vector{roster_row(2)},
                            std::nullopt, clock, nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, FleetPushError::Stage::foreign_key);
  EXPECT_TRUE(r.error().text().starts_with("refusing to push fleet state: the slot is sealed under a key this device "
                                           "does not hold"))
      << r.error().text();
  EXPECT_EQ(service.count("fstate_put"), 0u);
  // Compares the sealed bytes themselves, so even a fresh sealing of the same rows would show.
  EXPECT_EQ(service.fstate(kFleetHp), before);
  // With no fan-out to compare against it refuses as well.
  service.store_fanout(kFleetHp, {});
  // Without a published fingerprint the device cannot tell an orphaned slot from a stale key of
  // its own, so it must not write.
  EXPECT_FALSE(push_fleet_state(service.endpoint(), kFleetHp, a.key, superseded.span(), std::vector{roster_row(2)},
                                std::nullopt, clock, nullptr));
  EXPECT_EQ(service.count("fstate_put"), 0u);
}

TEST_F(FstateSyncTest, PullFailuresAndRefusals) {
  // An injected fault is used up by one request; the next pull in this test reaches the stored
  // bytes.
  service.inject(Fault::connect, "fstate_get");
  auto r = push({roster_row(2)});
  ASSERT_FALSE(r);
  // After a failed pull the device does not know what the slot holds, and uploading could drop
  // rows it never saw, so the push ends at this stage.
  EXPECT_EQ(r.error().stage, FleetPushError::Stage::pull);
  EXPECT_EQ(r.error().cause, "No connection to ZEMK");
  EXPECT_TRUE(r.error().text().starts_with("refusing to push fleet state: the pull failed (No connection to ZEMK)"));
  EXPECT_EQ(service.count("fstate_put"), 0u);

  // 20 bytes cannot hold a 12-byte nonce and a 16-byte tag, 28 in all. The pull fails before any
  // key is tried, so the error is not of the wrong-key kind.
  service.store_fstate(kFleetHp, base::Bytes(20, 7));
  auto pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().message, "ciphertext too short: 20 bytes (need ≥ 28 for a legacy nonce + tag)");
  EXPECT_EQ(pulled.error().kind, FleetStateError::Kind::other);
  EXPECT_FALSE(push({roster_row(2)}));
  EXPECT_EQ(service.count("fstate_put"), 0u);

  service.inject(Fault::unavailable, "fstate_get");
  pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().message, "ZEMK transport 503");

  service.on("fstate_get", [](FakeZemkService& s, const ServiceRequest&) {
    qxd::QxdSection out("fstate");
    out.add_value("bl", qxd::QxdType::x("sealed"));
    return s.reply(std::move(out));
  });
  pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_TRUE(pulled);
  EXPECT_FALSE(*pulled);
}

// Whether the slot is sealed under another key follows what the pull met, not the
// words of its text: a refusal that speaks of decrypting is still a failed pull.
TEST_F(FstateSyncTest, OnlyBytesThatDoNotOpenAreAWrongKey) {
  // At 64 bytes the blob is long enough to be tried, so here it is decryption that fails, unlike
  // the 20-byte blob above.
  service.store_fstate(kFleetHp, base::Bytes(64, 7));
  auto pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().kind, FleetStateError::Kind::wrong_key);
  EXPECT_EQ(pulled.error().message, "decrypt failed under both XChaCha and legacy ChaCha formats");

  // Unlike an injected fault, this handler stays in place, so both the pull and the push below
  // meet the refusal.
  service.on("fstate_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("locked", "aead decrypt"); });
  pulled = pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().kind, FleetStateError::Kind::other);
  auto r = push({roster_row(2)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("refusing to push fleet state: the pull failed (zemk fstate_get locked: "
                                           "aead decrypt)"))
      << r.error().text();
  // The fan-out is consulted only for a wrong key; a refusal must not lead the push as far as that
  // question.
  EXPECT_EQ(service.count("fanout_get"), 0u);
  EXPECT_EQ(service.count("fstate_put"), 0u);
}

TEST_F(FstateSyncTest, UploadRefusedForANonMember) {
  TestDevice stranger{0xB7};
  auto r = push_fleet_state_sealed(service.endpoint(), kFleetHp, stranger.key, held.span(), {}, clock, nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "zemk fstate_put not_member: signer is not a member of this fleet");
  // Through the whole push the refusal is told apart from a failed pull.
  auto whole = push_fleet_state(service.endpoint(), kFleetHp, stranger.key, held.span(), std::vector{roster_row(2)},
                                std::nullopt, clock, nullptr);
  ASSERT_FALSE(whole);
  // The slot is empty, so the pull succeeds even for a stranger and the refusal arrives with the
  // upload. The text is then the bare cause, without the "refusing to push" opening.
  EXPECT_EQ(whole.error().stage, FleetPushError::Stage::upload);
  EXPECT_EQ(whole.error().cause, "zemk fstate_put not_member: signer is not a member of this fleet");
  EXPECT_EQ(whole.error().text(), whole.error().cause);
}

TEST_F(FstateSyncTest, PutIsSignedWithEd25519AndFalconOnly) {
  const DeviceSigner full = falcon_device(0xC3);
  ChainBuilder c;
  c.hp = kFleetHp;
  c.genesis(a.signer).add(a.signer, full, ed_falcon_bundle(full), 1, 3);
  service.store_fleet_chain(kFleetHp, c.ops);
  // Here the signing key and the full signer belong to the same device, and the request carries
  // two signatures. The next push signs with the key of `a` while still offering `full`, and
  // carries just one.
  ASSERT_TRUE(push_fleet_state_sealed(service.endpoint(), kFleetHp, full.ed25519(), held.span(), {}, clock, &full));
  ASSERT_TRUE(push_fleet_state_sealed(service.endpoint(), kFleetHp, a.key, held.span(), {}, clock, &full));
  const auto sent = service.received("fstate_put");
  ASSERT_EQ(sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Finds the signature list inside the raw request bytes and cuts it out by offset and length,
    // so the count is taken from what was really sent.
    auto slot = qxd::locate_signature_slot(sent[i].bytes).value();
    auto eggs = qxd::parse_egg_list(base::ByteView(sent[i].bytes).subspan(slot.offset, slot.len)).value();
    EXPECT_EQ(eggs.size(), i == 0 ? 2u : 1u);
  }
  EXPECT_EQ(sent[0].section.fields.size(), 3u);
  EXPECT_EQ(sent[0].section.fields[2].name, "t");
}

TEST_F(FstateSyncTest, LogNamesTheKeyByItsFingerprint) {
  FleetStateDocument doc;
  doc.roster = {roster_row(1)};
  doc.globals = {GlobalsRow{"display.lang", qxd::QxdType::x("fi"), 5, false},
                 GlobalsRow{"updates.auto", qxd::QxdType::u0(true), 5, false}};
  ASSERT_TRUE(push_fleet_state_sealed(service.endpoint(), kFleetHp, a.key, held.span(), doc, clock, nullptr));
  // The log shows the first 4 bytes of the fingerprint, 8 hex digits, which is enough to tell keys
  // apart without printing the key.
  const Key32 fp = fleet_key_fingerprint(held.span());
  const std::string expected = "FSTATE→ push: 1 roster, globals [display.lang updates.auto], 0 device map(s), key " +
                               base::to_hex(base::ByteView(fp.data(), 4));
  EXPECT_TRUE(logged_line(expected));
  // The key's own bytes never reach the log.
  EXPECT_FALSE(logged_containing(base::to_hex(base::ByteView(held.data(), 4))));
  ASSERT_TRUE(pull_fleet_state(service.endpoint(), kFleetHp, held.span(), clock));
  EXPECT_TRUE(logged_containing("FSTATE← pull: 1 roster, globals [display.lang updates.auto]"));
}

TEST_F(FstateSyncTest, TombstoneThreadLogsItsOutcome) {
  RosterRow tomb = roster_row(4, 50);
  tomb.tombstone = true;
  // The job gets its own copy of the key but only a pointer to the clock, which must outlive the
  // call. The outcome can be read from the log as soon as the call returns.
  push_roster_tombstone(RosterTombstoneJob{service.endpoint(), tomb, kFleetHp, a.key, FleetKey(held), {}, &clock});
  EXPECT_TRUE(logged_line("BOOT: roster tombstone pushed — every fleet device drops the contact"));
  EXPECT_TRUE(slot_under(held)->roster.at(0).tombstone);
  service.inject(Fault::timeout, "fstate_get");
  push_roster_tombstone(RosterTombstoneJob{service.endpoint(), tomb, kFleetHp, a.key, FleetKey(held), {}, &clock});
  EXPECT_TRUE(logged_containing("BOOT: tombstone push failed (refusing to push fleet state: the pull failed ("));
}

}  // namespace
}  // namespace zemk
