// The blind deposits on one application: a friend (device 0xF1) and a sibling
// device (0xF2) both online with woven chains, the network link's request
// channels watched, the frames of the pass read back. Frames from peers are
// given to the arm as the network thread hands them on, already verified.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "base/encoding.hpp"
#include "primitives/aead.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/blind_deposits.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;
namespace wire = network::wire;
using ui::SSlotState;

// Each value is the byte that fills a whole 32-byte key. kStranger belongs to neither contact, and
// kSiblingChains ties the sibling to its entry in app->friendships.
constexpr std::uint8_t kDepositFriendDevice = 0xF1;
constexpr std::uint8_t kDepositSiblingDevice = 0xF2;
constexpr std::uint8_t kStranger = 0x99;
constexpr std::uint8_t kSiblingChains = 0x77;

base::Secret<32> secret_of(std::uint8_t v) { return base::Secret<32>(filled(v)); }

// Tests drive the arm by hand: feed() gives it one received frame, and sent() reads what the
// application answered or asked. The same StatusCall serves a whole test, so a flag such as
// probe_missed, once set, stays set for later steps.
class BlindDeposits : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    // The application gets the sending half and the test keeps the receiving half, so frames are
    // read back here and do not go out on a network.
    auto [senders, receivers] = ns::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    // The drain's gate stays closed while the port is 0, so the test that calls
    // check_status_updates needs a value here.
    app->peer_port = 4383;
    // The application reads the same test clock as now(), so the creation times put into frames
    // agree with its own idea of the present.
    app->history_seams.time_base_now = [this] { return qxd::OrvenTime::now(clock); };
    for (std::size_t i : {kFriend, kSibling}) {
      types::Contact& c = app->contacts[i];
      c.online = true;
      c.chain_woven = true;
      c.clutch_state = types::ClutchState::Complete;
    }
    types::Contact& f = app->contacts[kFriend];
    f.pubkey = filled(kDepositFriendDevice);
    f.ip = network::SocketAddr::v4({127, 0, 0, 1}, 5001);
    types::Contact& s = app->contacts[kSibling];
    s.pubkey = filled(kDepositSiblingDevice);
    // A sibling's identity key is derived from its device key, so the two have to be set from the
    // same fill byte.
    s.identity_key = types::sibling_party_id(filled(kDepositSiblingDevice));
    s.ip = network::SocketAddr::v4({127, 0, 0, 1}, 5002);
    // The id must equal the key of the friendships entry added below. That entry's lane_root is
    // era_key(), the key the tests seal with, so a sibling's sealed S can be opened.
    s.friendship_id = filled(kSiblingChains);
    auto chains = types::make_friendship_chains(filled(kSiblingChains), {}, {}, {}, {}, {}, {});
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(era_key()));
    app->friendships.emplace_back(filled(kSiblingChains), std::move(chains));
  }

  static std::array<std::uint8_t, 32> era_key() { return filled(0x66); }
  ui::BlindKey tok(std::size_t contact) { return *ui::blind_token(*app, app->contacts[contact]); }
  // at() throws when the contact has no request under way, so a test may ask for the rid only
  // between the request and its answer.
  ui::BlindKey rid_of(std::size_t contact) { return app->blind_ops.at(app->contacts[contact].id).rid; }
  bool in_flight(std::size_t contact) { return app->blind_ops.contains(app->contacts[contact].id); }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }

  // The blind frames the application handed the transfer layer since the last call, with their recipients.
  std::vector<std::pair<wire::BlindFrame, ui::BlindKey>> sent() {
    // Reading empties the channel. A call whose result is thrown away therefore clears earlier
    // frames, so that a later count covers new ones alone.
    std::vector<std::pair<wire::BlindFrame, ui::BlindKey>> out;
    while (auto r = requests->pt.try_recv()) {
      auto f = wire::parse_blind_frame(r->frame);
      EXPECT_TRUE(f);
      if (f) out.emplace_back(std::move(*f), r->recipient_key);
    }
    return out;
  }
  static std::size_t count_kind(const std::vector<std::pair<wire::BlindFrame, ui::BlindKey>>& frames, wire::BlindKind k) {
    return static_cast<std::size_t>(std::ranges::count_if(frames, [&](const auto& f) { return f.first.kind == k; }));
  }

  // By default the frame is fresh and says found. Its source address has a port that neither
  // contact uses, so the answers that are accepted are matched by signer, token and rid and not by
  // address.
  ns::BlindFrameReceived frame(ns::BlindKind kind, std::uint8_t device, const ui::BlindKey& token, const ui::BlindKey& rid,
                               base::Bytes blob = {}, bool found = true) {
    ns::BlindFrameReceived u;
    u.kind = kind;
    u.signer = filled(device);
    u.tok = token;
    u.rid = rid;
    u.blob = std::move(blob);
    u.found = found;
    u.created = static_cast<std::uint64_t>(now());
    u.from = network::SocketAddr::v4({127, 0, 0, 1}, 5009);
    return u;
  }
  // This goes straight to the arm without the drain, so no deferred step follows; tests call
  // generate_s_after_misses themselves where they need it.
  void feed(const ns::BlindFrameReceived& u) { ui::on_blind_frame(*app, call, u); }

  // The deposit of S this device makes at the friend.
  base::Bytes deposit_for_friend(const base::Secret<32>& s) {
    // The pad comes from this device's signing seed and the friend's identity key. The test can
    // therefore work out the exact blob the application should deposit, and can play a friend who
    // serves it back.
    base::Secret<32> pad = ui::blind_pad(app->services->device_keys()->ed25519().seed(), app->contacts[kFriend].identity_key);
    return ui::blind_s(s, pad);
  }

  std::optional<ns::NetworkRequestReceivers> requests;
  ui::StatusCall call;
};

TEST(BlindValues, TagsArePinnedBesideTheSIdTag) {
  // The tags go into hashes, so changing one changes each pad or check made with it, and deposits
  // already lying with friends would no longer open.
  EXPECT_EQ(ui::kBlindPadTag, "QORVAT_BLIND_PAD_v0");
  EXPECT_EQ(ui::kBlindCheckTag, "QORVAT_BLIND_CHECK_v0");
  // The pad's input is the tag, the seed and the identity key: 83 bytes.
  base::Bytes input(ui::kBlindPadTag.begin(), ui::kBlindPadTag.end());
  // The tag has 19 characters, and the seed and the key 32 bytes each: 19 + 32 + 32 = 83. The
  // order counts as well, since the hash runs over the joined bytes.
  const auto seed = filled(1), key = filled(2);
  input.insert(input.end(), seed.begin(), seed.end());
  input.insert(input.end(), key.begin(), key.end());
  ASSERT_EQ(input.size(), 83u);
  EXPECT_TRUE(ui::blind_pad(seed, key) == base::Secret<32>(primitives::blake3(input)));
  // The S id is the tag's little-endian number and prints as the hash's first bytes.
  const base::Secret<32> s = secret_of(3);
  EXPECT_EQ(ui::s_id_of(s), types::s_id_tag(s.span()));
  base::Bytes id_input(std::string_view("QORVAT_S_ID_v0").begin(), std::string_view("QORVAT_S_ID_v0").end());
  id_input.insert(id_input.end(), s.span().begin(), s.span().end());
  EXPECT_EQ(ui::s_id_text(ui::s_id_of(s)), base::to_hex(base::ByteView(primitives::blake3(id_input)).first(4)));
}

TEST(BlindValues, DepositsAndSealsGiveSBackOnlyWhenUntouched) {
  const base::Secret<32> s = secret_of(0x21), pad = secret_of(0x5C);
  base::Bytes blob = ui::blind_s(s, pad);
  // The blob is twice as long as the 32-byte S, because it also carries the check that tells a
  // wrong pad or a changed byte from the real S.
  ASSERT_EQ(blob.size(), 64u);
  EXPECT_TRUE(ui::unblind_s(blob, pad) == s);
  EXPECT_FALSE(ui::unblind_s(blob, secret_of(0x5D))) << "another device's pad";
  // Byte 40 lies in the second half of the blob, so a single changed bit there must be enough for
  // a refusal.
  blob[40] ^= 1;
  EXPECT_FALSE(ui::unblind_s(blob, pad));
  EXPECT_FALSE(ui::unblind_s(base::Bytes(63, 0), pad));

  // The nonce is new for each seal, so two seals of the same S differ. They can be compared only
  // by opening them, not byte for byte.
  base::Bytes sealed = ui::seal_s_for_sibling(s, filled(0x66));
  ASSERT_EQ(sealed.size(), ui::kSiblingSealSize);
  EXPECT_NE(sealed, ui::seal_s_for_sibling(s, filled(0x66))) << "a fresh nonce each time";
  EXPECT_TRUE(ui::open_sibling_s(sealed, filled(0x66)) == s);
  EXPECT_FALSE(ui::open_sibling_s(sealed, filled(0x67)));
  // A seal that opens but whose check value is wrong is refused too.
  std::array<std::uint8_t, 64> plain{};
  // The 24 bytes are the XChaCha20-Poly1305 nonce, which stands in front of the ciphertext. The
  // forgery is sealed under the right key, so decryption succeeds and only the check inside the
  // plaintext can refuse it.
  base::Bytes forged(24, 7);
  auto body = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, filled(0x66), forged, plain);
  forged.insert(forged.end(), body->begin(), body->end());
  EXPECT_FALSE(ui::open_sibling_s(forged, filled(0x66)));
}

TEST(BlindValues, DepositWarKeepsInsertionOrderAndClosesGaps) {
  ui::DepositWar war;
  // An entry is found by identity and device together and holds a hash with a count. Putting a new
  // pair returns nothing; putting a known pair returns the entry it replaced.
  EXPECT_FALSE(ui::deposit_war_put(war, filled(1), filled(2), {filled(3), 0}));
  EXPECT_FALSE(ui::deposit_war_put(war, filled(1), filled(4), {filled(5), 1}));
  auto old = ui::deposit_war_put(war, filled(1), filled(2), {filled(6), 2});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->hash, filled(3));
  // The replacement keeps its place at the front, although the entry for device 4 was added later
  // than the one it replaces.
  EXPECT_EQ(war[0].hash, filled(6));
  // Taking the first entry moves the second to index 0, so an index held from before is no longer
  // valid.
  EXPECT_TRUE(ui::deposit_war_take(war, filled(1), filled(2)));
  ASSERT_EQ(war.size(), 1u);
  EXPECT_EQ(war[0].device, filled(4));
  EXPECT_FALSE(ui::deposit_war_find(war, filled(1), filled(2)));
}

TEST_F(BlindDeposits, MissesEverywhereMakeAProvisionalSThatGoesLiveAtTheFirstAck) {
  // With an empty slot, the tick asks each contact that can be reached whether it holds an S.
  ui::blind_op_tick(*app);
  auto gets = sent();
  ASSERT_EQ(count_kind(gets, wire::BlindKind::BlindGet), 2u) << "friend and sibling are probed";
  feed(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), rid_of(kFriend), {}, false));
  // One miss is not enough. If an S were made now while the sibling was about to serve a live one,
  // the fleet would have two.
  ui::generate_s_after_misses(*app, call);
  EXPECT_EQ(app->s_slot.state, SSlotState::empty) << "the sibling's probe is still in flight";
  feed(frame(ns::BlindKind::srv, kDepositSiblingDevice, tok(kSibling), rid_of(kSibling), {}, false));
  EXPECT_TRUE(call.probe_missed);
  ui::generate_s_after_misses(*app, call);
  ASSERT_EQ(app->s_slot.state, SSlotState::provisional);
  // The sibling gets no put, because a deposit on a sibling's token is refused, as
  // HoldingADepositForAFriend shows.
  auto puts = sent();
  ASSERT_EQ(puts.size(), 1u) << "deposited at the friend only";
  EXPECT_EQ(puts[0].first.kind, wire::BlindKind::BlindPut);
  EXPECT_EQ(puts[0].second, filled(kDepositFriendDevice));
  EXPECT_EQ(puts[0].first.blob, deposit_for_friend(app->s_slot.s));

  // The acknowledgement carries the rid of the put, not that of the earlier get, because the put
  // is the request now under way.
  feed(frame(ns::BlindKind::ack, kDepositFriendDevice, tok(kFriend), puts[0].first.rid));
  ASSERT_EQ(app->s_slot.state, SSlotState::live);
  EXPECT_EQ(app->s_slot.s_id, ui::s_id_of(app->s_slot.s));
  EXPECT_TRUE(app->contacts[kFriend].blind_deposited);
  EXPECT_FALSE(in_flight(kFriend));
  EXPECT_EQ(log_lines_starting("S: live (s_id=" + ui::s_id_text(app->s_slot.s_id) + ")").size(), 1u);
  const base::Secret<32> live = app->s_slot.s;
  // The first acknowledgement closed the operation, so the same rid no longer matches anything.
  feed(frame(ns::BlindKind::ack, kDepositFriendDevice, tok(kFriend), puts[0].first.rid));
  EXPECT_TRUE(app->s_slot.s == live) << "a second acknowledgement changes nothing";
  ui::blind_op_tick(*app);
  EXPECT_TRUE(sent().empty()) << "deposited: nothing more to do";
}

// Mend: an ack or a served found=0 counts only from a current device of the
// contact the request went to, under its token; the rid alone travels in the clear.
TEST_F(BlindDeposits, ForgedAnswersFromOutsideTheContactChangeNothing) {
  ui::blind_op_tick(*app);
  // The rids are saved here because the forged answers must carry the real ones; otherwise they
  // would fail for the wrong reason.
  const ui::BlindKey friend_rid = rid_of(kFriend), sibling_rid = rid_of(kSibling);
  (void)sent();
  struct Case {
    std::uint8_t device;
    bool right_token;
  };
  // Each case spoils one thing: an unknown signer with the right token, the friend's device with a
  // wrong token, and a known device that belongs to another contact. The rid is right in all
  // three, and each leaves one log line.
  for (const Case c : {Case{kStranger, true}, Case{kDepositFriendDevice, false}, Case{kDepositSiblingDevice, true}}) {
    feed(frame(ns::BlindKind::srv, c.device, c.right_token ? tok(kFriend) : filled(0x44), friend_rid, {}, false));
  }
  EXPECT_TRUE(in_flight(kFriend)) << "the probe still waits for the friend's own answer";
  EXPECT_FALSE(app->blind_probed.contains(app->contacts[kFriend].id));
  EXPECT_FALSE(call.probe_missed);
  EXPECT_EQ(log_lines_starting("BLIND: srv for ").size(), 3u);

  // With S provisional, a forged ack does not make it live nor mark it deposited.
  feed(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), friend_rid, {}, false));
  feed(frame(ns::BlindKind::srv, kDepositSiblingDevice, tok(kSibling), sibling_rid, {}, false));
  // The saved rids still work after the forgeries, so the real misses are counted and an S is
  // made.
  ui::generate_s_after_misses(*app, call);
  ASSERT_EQ(app->s_slot.state, SSlotState::provisional);
  auto puts = sent();
  ASSERT_EQ(puts.size(), 1u);
  // Token and rid are both right here, so only the signer gives the forgery away. The put stays in
  // flight, and the friend's own acknowledgement could still complete it.
  feed(frame(ns::BlindKind::ack, kStranger, tok(kFriend), puts[0].first.rid));
  EXPECT_EQ(app->s_slot.state, SSlotState::provisional);
  EXPECT_FALSE(app->contacts[kFriend].blind_deposited);
  EXPECT_TRUE(in_flight(kFriend));
  EXPECT_EQ(log_lines_starting("BLIND: ack for ").size(), 1u);
}

// Mend: a sibling may hold the live S while offline; no new S is made before it missed too.
TEST_F(BlindDeposits, AnOfflineSiblingDelaysGeneration) {
  // An offline contact is not probed, so the tick sends one get, to the friend.
  app->contacts[kSibling].online = false;
  ui::blind_op_tick(*app);
  auto gets = sent();
  ASSERT_EQ(gets.size(), 1u);
  feed(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), rid_of(kFriend), {}, false));
  // Unlike in the first test, the sibling has no request under way. What holds generation back is
  // that it has not been asked and has not missed.
  ui::generate_s_after_misses(*app, call);
  EXPECT_EQ(app->s_slot.state, SSlotState::empty);
  // It comes online holding S and serves it sealed: adopted, nothing generated.
  app->contacts[kSibling].online = true;
  // Only the sibling is asked this time, since the friend's miss is already on record.
  ui::blind_op_tick(*app);
  ASSERT_EQ(sent().size(), 1u);
  const base::Secret<32> s = secret_of(0x31);
  feed(frame(ns::BlindKind::srv, kDepositSiblingDevice, tok(kSibling), rid_of(kSibling), ui::seal_s_for_sibling(s, era_key())));
  ASSERT_EQ(app->s_slot.state, SSlotState::live);
  EXPECT_TRUE(app->s_slot.s == s);
  EXPECT_EQ(log_lines_starting("S: adopted from fleet sibling").size(), 1u);
}

TEST_F(BlindDeposits, ProbingReconstitutesSFromAFriendsDeposit) {
  const base::Secret<32> s = secret_of(0x42);
  ui::blind_op_tick(*app);
  (void)sent();
  // A friend who serves the deposit evidently holds it, so the contact is marked as deposited
  // without a new put.
  feed(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), rid_of(kFriend), deposit_for_friend(s)));
  ASSERT_EQ(app->s_slot.state, SSlotState::live);
  EXPECT_TRUE(app->s_slot.s == s);
  EXPECT_TRUE(app->contacts[kFriend].blind_deposited);
  // A tampered deposit is a miss.
  zeroize_key_slot(app->s_slot);
  // With the slot wiped and no request pending, the next tick probes the friend again.
  app->blind_ops.clear();
  ui::blind_op_tick(*app);
  (void)sent();
  base::Bytes bad = deposit_for_friend(s);
  // This is the last of the 64 bytes, so the check has to reach to the end of the blob.
  bad[63] ^= 1;
  feed(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), rid_of(kFriend), bad));
  EXPECT_EQ(app->s_slot.state, SSlotState::empty);
  // A blob that fails the check counts as an answer without S. The contact goes on record as
  // probed, so a broken deposit does not hold up generation for good.
  EXPECT_TRUE(app->blind_probed.contains(app->contacts[kFriend].id));
  EXPECT_EQ(log_lines_starting("BLIND: CRITICAL \u2014 served blob failed the check").size(), 1u);
}

TEST_F(BlindDeposits, ASiblingsLowerSIdIsAdoptedAndAHigherOneLeavesOurs) {
  base::Secret<32> low = secret_of(1), high = secret_of(2);
  // The ids are hashes, so their order cannot be told from the fill bytes and is sorted out here.
  if (ui::s_id_of(low) > ui::s_id_of(high)) std::swap(low, high);
  // Both rounds must end with the lower id. In the first the sibling has it and its S is adopted;
  // in the second it is ours and stays. Two devices that compare in this way settle on the same S.
  for (const bool theirs_lower : {true, false}) {
    const base::Secret<32>& ours = theirs_lower ? high : low;
    const base::Secret<32>& theirs = theirs_lower ? low : high;
    ui::fill_key_slot(app->s_slot, SSlotState::live, ours, ui::s_id_of(ours));
    app->contacts[kFriend].blind_deposited = true;
    // The get is entered by hand under rid 0x12, and the served frame below carries the same rid,
    // so it counts as the answer.
    app->blind_ops[app->contacts[kSibling].id] = ui::BlindOp{filled(0x12), now(), ui::BlindOpKind::get};
    feed(frame(ns::BlindKind::srv, kDepositSiblingDevice, tok(kSibling), filled(0x12), ui::seal_s_for_sibling(theirs, era_key())));
    EXPECT_TRUE(app->s_slot.s == low) << theirs_lower;
    // A deposit at the friend blinds the old S, so adopting another one clears the flag; keeping
    // ours leaves it set.
    EXPECT_EQ(app->contacts[kFriend].blind_deposited, !theirs_lower) << "adopting redeposits everywhere";
  }
}

TEST_F(BlindDeposits, HoldingADepositForAFriend) {
  app->storage.reset();  // deposits stay in memory and only the arm answers
  const ui::BlindKey t = tok(kFriend);
  const base::Bytes a(64, 0xAA), b(64, 0xBB);
  feed(frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(1), a));
  ASSERT_EQ(app->contacts[kFriend].blind.size(), 1u);
  EXPECT_EQ(app->contacts[kFriend].blind[0].data, a);
  // The same blob again: acknowledged at once, nothing stored, the WAR entry gone.
  app->deposit_war.push_back({app->contacts[kFriend].identity_hash, filled(kDepositFriendDevice), filled(9), 2});
  feed(frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(2), a));
  EXPECT_TRUE(app->deposit_war.empty());
  auto acks = sent();
  // Only rid 2 is answered. The first put changed what is held, and with no storage to commit it
  // to, it gets no acknowledgement.
  ASSERT_EQ(count_kind(acks, wire::BlindKind::BlindAck), 1u);
  EXPECT_EQ(acks[0].first.rid, filled(2));
  // Served back to the device that left it; another device of the friend has none.
  feed(frame(ns::BlindKind::get, kDepositFriendDevice, t, filled(3)));
  auto served = sent();
  ASSERT_EQ(served.size(), 1u);
  EXPECT_TRUE(served[0].first.found);
  EXPECT_EQ(served[0].first.blob, a);

  // Refused: from a sibling, of a wrong length, from a stranger, stale; a time of 0 passes.
  feed(frame(ns::BlindKind::put, kDepositSiblingDevice, tok(kSibling), filled(4), b));
  EXPECT_EQ(log_lines_starting("BLIND: put on a sibling token REJECTED").size(), 1u);
  // One byte short of the 64 that a deposit must have.
  feed(frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(5), base::Bytes(63, 1)));
  EXPECT_EQ(log_lines_starting("BLIND: put REJECTED (bad blob length)").size(), 1u);
  // The token is right but the signer is not a device of the friend, so knowing the token is not
  // enough to leave a deposit.
  feed(frame(ns::BlindKind::put, kStranger, t, filled(6), b));
  EXPECT_EQ(log_lines_starting("BLIND: put/get REJECTED").size(), 1u);
  auto stale = frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(7), b);
  // The creation time is moved into the past, beyond the accepted age, so the held blob stays as
  // it was.
  stale.created = static_cast<std::uint64_t>(now() - 601 * 1'420'407'826LL);
  feed(stale);
  EXPECT_EQ(app->contacts[kFriend].blind[0].data, a);
  auto timeless = frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(8), b);
  // Zero counts as no time given and not as a very old one, so this put replaces the blob.
  timeless.created = 0;
  feed(timeless);
  EXPECT_EQ(app->contacts[kFriend].blind[0].data, b);
}

TEST_F(BlindDeposits, ADeviceFlippingBetweenTwoValuesIsDamped) {
  app->storage.reset();
  const ui::BlindKey t = tok(kFriend);
  const base::Bytes a(64, 0xAA), b(64, 0xBB);
  std::uint8_t rid = 1;
  // Every put gets a new rid, so each is a request of its own and not a repeat.
  auto put = [&](const base::Bytes& blob) { feed(frame(ns::BlindKind::put, kDepositFriendDevice, t, filled(rid++), blob)); };
  auto held = [&] { return app->contacts[kFriend].blind[0].data; };
  // The first flips are committed; going back for the third time is not, and is logged once.
  for (const base::Bytes* blob : {&a, &b, &a, &b}) {
    put(*blob);
    EXPECT_EQ(held(), *blob);
  }
  // After a, b, a, b this is the third return to an earlier value: the third put was the first
  // return and the fourth the second. It is refused, so b stays.
  put(a);
  EXPECT_EQ(held(), b);
  EXPECT_EQ(log_lines_starting("BLIND: deposit WAR from").size(), 1u);
  // Past three, only every eighth return is committed.
  const ui::BlindKey hash_a = primitives::blake3(a), hash_b = primitives::blake3(b);
  // The stored count goes up by one before it is judged: 6 becomes 7 and is refused, 7 becomes 8
  // and is committed, 14 becomes 15 and is refused, 15 becomes 16 and is committed.
  for (const auto& [count, committed] : {std::pair{6u, false}, std::pair{7u, true}, std::pair{14u, false}, std::pair{15u, true}}) {
    app->contacts[kFriend].blind[0].data = b;
    ASSERT_TRUE(ui::deposit_war_put(app->deposit_war, app->contacts[kFriend].identity_hash, filled(kDepositFriendDevice), {hash_a, count}));
    put(a);
    EXPECT_EQ(held(), committed ? a : b) << "count " << count + 1;
    // Whether committed or not, the entry ends with the hash of b, so each round has to write the
    // hash of a again.
    EXPECT_EQ(ui::deposit_war_find(app->deposit_war, app->contacts[kFriend].identity_hash, filled(kDepositFriendDevice))->hash, hash_b);
  }
  EXPECT_EQ(log_lines_starting("BLIND: deposit WAR from").size(), 1u);
  // The device settling on the held value is acknowledged and forgotten.
  put(held());
  EXPECT_TRUE(app->deposit_war.empty());
}

TEST_F(BlindDeposits, TheDrainRunsThePassAndTheGenerationFromItsStages) {
  // Being offline alone would hold generation back; together with the lockout below, the sibling
  // is no longer waited for.
  app->contacts[kSibling].online = false;
  app->contacts[kSibling].locked_out = true;  // a device locked out of the fleet holds nothing for us
  (void)ui::check_status_updates(*app);
  auto gets = sent();
  ASSERT_EQ(count_kind(gets, wire::BlindKind::BlindGet), 1u);
  // The next call takes carried updates ahead of the channel, so the miss goes through the real
  // pass. The rid exists because the first call has just sent the probe.
  app->carried_updates.push_back(frame(ns::BlindKind::srv, kDepositFriendDevice, tok(kFriend), rid_of(kFriend), {}, false));
  (void)ui::check_status_updates(*app);
  EXPECT_EQ(app->s_slot.state, SSlotState::provisional) << "generated in the deferred stage of the same call";
  EXPECT_EQ(count_kind(sent(), wire::BlindKind::BlindPut), 1u);
}

}  // namespace
}  // namespace qorvat::testing
