/*
 * Drives the client calls that found, upload, fetch and check a fleet chain against a fake
 * service, then judges them by the error kind and text they return and by the requests the fake
 * recorded. Chains are built locally and either planted straight into the fake's store, which
 * leaves no request behind, or uploaded through the client. Faults and handlers have to be armed
 * before the call they affect. A count of zero for "fleet" is the proof that a failed start
 * uploaded nothing. The fixture is built anew for each test, but inside one test the stored chain
 * and installed handlers carry over from call to call.
 */
#include "zemk/fleet_service.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fleet_chain_util.hpp"
#include "primitives/blake3.hpp"
#include "qxd/signatures.hpp"
#include "qxd/verified.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using Fault = FakeZemkService::Fault;

// The slot that chains are filed under by default. Tests that need another identity's slot use
// 0x22 or 0x33 instead, so those bytes must stay different from this one.
const Key32 kHp = filled32(0x11);
// Seeds the identity key. The genesis test expects the identity to equal the public key of
// ed_key(0x77), so the two bytes have to change together.
const std::array<std::uint8_t, 32> kIdentitySeed = filled32(0x77);

class FleetServiceTest : public ::testing::Test {
 protected:
  // This device, and a chain founded by it (or by another device) under kHp.
  primitives::Ed25519KeyPair me = ed_key(0xE1);
  // Built from me, so it must stay declared after it: members are initialised in declaration
  // order.
  DeviceSigner me_signer = DeviceSigner::ed25519_only(me);
  DeviceSigner other = ed_device(0xE2);
  FakeZemkService service;
  base::ManualClock clock;

  // Covers the common case of the fixture's own service. Tests that need a second service or a
  // pinned key call establish_fleet_membership directly.
  std::expected<void, MembershipError> establish(const Key32& hp = kHp) {
    return establish_fleet_membership(service.endpoint(), me, hp, kIdentitySeed, clock, nullptr);
  }
  // Gives a chain of one op, the genesis at index 0. The first op a test appends is therefore
  // index 1, which is how the indexes in the expected fold errors are counted.
  ChainBuilder chain_of(const DeviceSigner& founder) {
    ChainBuilder c;
    c.hp = kHp;
    c.genesis(founder);
    return c;
  }
};

TEST_F(FleetServiceTest, IdentityWithoutChainPublishesGenesis) {
  ASSERT_TRUE(establish());
  // The second read matters: membership is judged from the chain read back after the upload, not
  // from the upload's reply.
  EXPECT_EQ(service.operations(), (std::vector<std::string>{"fleet_get", "fleet", "fleet_get"}));
  const auto chain = service.fleet_chain(kHp).value();
  ASSERT_EQ(chain.size(), 1u);
  const FleetOp& g = chain[0];
  EXPECT_EQ(g.kind, FleetOpKind::genesis);
  EXPECT_EQ(g.version, 2);
  EXPECT_EQ(g.device, me.public_key());
  EXPECT_EQ(g.signer, me.public_key());
  EXPECT_EQ(g.identity, ed_key(0x77).public_key());
  // An exact match is possible because the clock is manual and the test doesn't move it between
  // the call and this check.
  EXPECT_EQ(g.time, qxd::OrvenTime::now(clock));
  EXPECT_EQ(g.eggs.size(), 1u);
  EXPECT_TRUE(g.identity_binding.empty());
  // The device is now a member: a second start publishes nothing.
  ASSERT_TRUE(establish());
  // The count covers both calls to establish, so 1 means the second call added none.
  EXPECT_EQ(service.count("fleet"), 1u);
}

TEST_F(FleetServiceTest, ChainListingTheDeviceNeedsNothingPublished) {
  auto c = chain_of(other);
  c.add(other, me_signer);
  service.store_fleet_chain(kHp, c.ops);
  ASSERT_TRUE(establish());
  EXPECT_EQ(service.operations(), std::vector<std::string>{"fleet_get"});
}

TEST_F(FleetServiceTest, ChainWithoutTheDeviceIsRefused) {
  service.store_fleet_chain(kHp, chain_of(other).ops);
  const auto refused = establish();
  EXPECT_EQ(refused.error().message, "this device is not in the fleet — enroll it from an existing device first");
  EXPECT_EQ(refused.error().kind, MembershipError::Kind::not_in_fleet);
  EXPECT_EQ(service.count("fleet"), 0u);
}

// A chain that is there but unreadable, invalid or unverifiable is reported; the
// device never founds a second fleet over it.
TEST_F(FleetServiceTest, BrokenStoredChainIsReportedNotReplaced) {
  auto c = chain_of(other);
  // The ops are genesis 0, add 1, add 2 and lock 3. Flipping one bit in the prev of op 3 cuts its
  // link to op 2, so the fold fails at index 3 while the ops before it stay valid.
  c.add(other, ed_device(0xE3)).add(other, ed_device(0xE4)).simple(FleetOpKind::lock, other, key_of(ed_device(0xE3)));
  c.ops[3].prev[0] ^= 1;
  service.store_fleet_chain(kHp, c.ops);
  const auto refused = establish();
  EXPECT_EQ(refused.error().message, "stored fleet chain does not fold: BrokenChain { index: 3 }");
  EXPECT_EQ(refused.error().kind, MembershipError::Kind::other);
  EXPECT_EQ(service.count("fleet"), 0u);
  // Compares against the damaged ops, so a repair or a replacement of the stored chain would also
  // fail the test.
  EXPECT_EQ(service.fleet_chain(kHp), c.ops);
}

TEST_F(FleetServiceTest, UnreadableOrUnverifiedChainPublishesNothing) {
  // Only the start of the message is compared, which leaves the detail after "fleet chain
  // verification: " open.
  struct Case {
    const char* name;
    std::function<void(FakeZemkService&)> setup;
    const char* error_start;
  };
  // The tampered not_found case guards the founding rule: an empty slot counts as empty only if
  // that answer verifies. Otherwise a damaged reply could lead the device to publish a genesis
  // over a chain it was never told about. It surfaces as the bare transport status, 404.
  const Case cases[] = {
      {"undecodable op", [](FakeZemkService& s) { s.store_fleet_values(kHp, {{qxd::QxdType::u(9)}}); },
       "fleet op: unknown version 9"},
      {"tampered chain reply",
       [this](FakeZemkService& s) {
         s.store_fleet_chain(kHp, chain_of(other).ops);
         s.inject(Fault::tamper, "fleet_get");
       },
       "fleet chain verification: "},
      {"tampered not_found", [](FakeZemkService& s) { s.inject(Fault::tamper, "fleet_get"); }, "ZEMK transport 404"},
      {"unavailable", [](FakeZemkService& s) { s.inject(Fault::unavailable, "fleet_get"); }, "ZEMK transport 503"},
      {"no connection", [](FakeZemkService& s) { s.inject(Fault::connect); }, "No connection to ZEMK"},
      {"time-out", [](FakeZemkService& s) { s.inject(Fault::timeout); }, "ZEMK didn't answer in time (reach ZEMK)"},
  };
  for (const Case& c : cases) {
    // A new service for each case keeps one case's stored chain or armed fault from deciding the
    // next one.
    FakeZemkService fresh;
    c.setup(fresh);
    auto r = establish_fleet_membership(fresh.endpoint(), me, kHp, kIdentitySeed, clock, nullptr);
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().message.starts_with(c.error_start)) << c.name << ": " << r.error().message;
    EXPECT_EQ(r.error().kind, MembershipError::Kind::other) << c.name;
    EXPECT_EQ(fresh.count("fleet"), 0u) << c.name;
  }
}

TEST_F(FleetServiceTest, NotFoundSignedByAnotherKeyIsNoAnswer) {
  // An impostor answers for a service whose key the client pins.
  FakeZemkService impostor(0x99);
  // Requests reach the impostor, but replies are checked against the key of the fixture's service.
  // The not-found answer therefore fails the check and is treated as a plain 404, not as leave to
  // found a fleet.
  const ZemkEndpoint pinned{&impostor, service.service_key()};
  auto r = establish_fleet_membership(pinned, me, kHp, kIdentitySeed, clock, nullptr);
  EXPECT_EQ(r.error().message, "ZEMK transport 404");
  EXPECT_EQ(impostor.count("fleet"), 0u);
}

TEST_F(FleetServiceTest, LostUploadReplyStillSucceedsWhenTheChainListsTheDevice) {
  // The fake handles the upload and stores the chain, and only the answer goes missing. The read
  // that follows finds the device listed, so the error from the upload is dropped.
  service.inject(Fault::lose_reply, "fleet");
  ASSERT_TRUE(establish());
  EXPECT_EQ(service.fleet_members(kHp), std::vector<Key32>{me.public_key()});
}

TEST_F(FleetServiceTest, FailedUploadIsReportedWhenNoChainFollows) {
  // The fault is tied to "fleet", so the first read still works and finds an empty slot. With no
  // chain to be found afterwards, the upload's own error is the one reported, behind a fixed
  // prefix.
  service.inject(Fault::timeout, "fleet");
  EXPECT_EQ(establish().error().message,
            "failed to establish fleet membership: ZEMK didn't answer in time (reach ZEMK)");

  // A device that another identity's fleet holds.
  FakeZemkService owned;
  // The device is listed under 0x22 while it asks for kHp. The kHp slot is empty, so the client
  // does try a genesis, and it is the service that refuses the upload.
  ChainBuilder elsewhere;
  elsewhere.hp = filled32(0x22);
  elsewhere.genesis(me_signer);
  owned.store_fleet_chain(elsewhere.hp, elsewhere.ops);
  auto r = establish_fleet_membership(owned.endpoint(), me, kHp, kIdentitySeed, clock, nullptr);
  EXPECT_EQ(r.error().kind, MembershipError::Kind::device_owned);
  EXPECT_EQ(r.error().message,
            "this device is still enrolled in another identity's fleet — wipe it (Settings → Security), or remove it "
            "from that fleet, before claiming a new name");

  // That answer follows the refusal's reason: a text that only mentions it is reported as it is.
  FakeZemkService wordy;
  // The reason is "locked" and the text is "device_owned", which the message shows in that order
  // as "locked: device_owned". Matching on the whole message would give the wrong kind here.
  wordy.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("locked", "device_owned"); });
  r = establish_fleet_membership(wordy.endpoint(), me, kHp, kIdentitySeed, clock, nullptr);
  EXPECT_EQ(r.error().message, "failed to establish fleet membership: zemk fleet_put locked: device_owned");
  EXPECT_EQ(r.error().kind, MembershipError::Kind::other);

  // The service takes the genesis but then holds no chain.
  FakeZemkService forgetful;
  // Acknowledges without storing anything. The start must still fail, because an acknowledgement
  // alone doesn't prove that the device is listed.
  forgetful.on("fleet", [](FakeZemkService& s, const ServiceRequest&) {
    qxd::QxdSection ack("fleet_ack");
    return s.reply(std::move(ack));
  });
  r = establish_fleet_membership(forgetful.endpoint(), me, kHp, kIdentitySeed, clock, nullptr);
  EXPECT_EQ(r.error().message, "failed to establish fleet membership for this device");
}

// The service tells of a chain only once it has taken it: refusals are silent.
TEST_F(FleetServiceTest, EveryChainTheServiceTakesAndNoOtherIsNoticed) {
  std::vector<std::pair<std::string, Key32>> told;
  service.on_notice([&](std::string_view kind, const Key32& hp) { told.emplace_back(std::string(kind), hp); });
  auto c = chain_of(other);
  auto grown = c;
  grown.add(other, me_signer);
  auto intruder = grown;
  // Signed by 0xE6, which no op has added, so the chain links correctly but fails on membership.
  intruder.simple(FleetOpKind::lock, ed_device(0xE6), key_of(other));
  struct Case {
    const char* what;
    std::vector<FleetOp> chain;
    bool taken;
  };
  // The order is part of the test, since each case meets the chain the earlier ones left. The
  // second is a repeat only because the first was taken, and the intruder extends the grown chain
  // stored by the fourth.
  const Case cases[] = {
      {"a new fleet", c.ops, true},
      {"the same chain again", c.ops, false},
      {"a fork", chain_of(ed_device(0xE5)).ops, false},
      {"an extension by a member", grown.ops, true},
      {"an extension that does not fold", intruder.ops, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this, notices from earlier cases would pile up and the comparison with exactly one
    // notice would fail.
    told.clear();
    EXPECT_EQ(put_fleet_chain(service.endpoint(), k.chain, clock).has_value(), k.taken);
    if (k.taken) {
      EXPECT_EQ(told, (std::vector<std::pair<std::string, Key32>>{{"fleet", kHp}}));
    } else {
      EXPECT_TRUE(told.empty());
    }
  }
  // The sink holds a reference to the local told, while service belongs to the fixture and
  // outlives this body. Emptying the sink ends that reference as well as setting up the last
  // check.
  service.on_notice({});
  auto more = grown;
  more.simple(FleetOpKind::lock, other, key_of(me_signer));
  // This upload has to succeed: a refused one is silent anyway, so the empty list would then say
  // nothing about the sink.
  ASSERT_TRUE(put_fleet_chain(service.endpoint(), more.ops, clock));
  EXPECT_TRUE(told.empty()) << "an emptied sink hears nothing";
}

TEST_F(FleetServiceTest, UploadReplies) {
  auto c = chain_of(other);
  ASSERT_TRUE(put_fleet_chain(service.endpoint(), c.ops, clock));
  EXPECT_EQ(service.received("fleet").size(), 1u);
  // The same chain again, and a fork, do not extend the head.
  EXPECT_EQ(put_fleet_chain(service.endpoint(), c.ops, clock).error().message, "fleet: stale");
  EXPECT_EQ(put_fleet_chain(service.endpoint(), c.ops, clock).error().kind, FleetPutError::Kind::stale);
  auto fork = chain_of(ed_device(0xE5));
  EXPECT_EQ(put_fleet_chain(service.endpoint(), fork.ops, clock).error().message, "fleet: stale");
  // An extension by a member moves the head; one by a non-member does not fold.
  auto grown = c;
  grown.add(other, me_signer);
  ASSERT_TRUE(put_fleet_chain(service.endpoint(), grown.ops, clock));
  EXPECT_EQ(service.fleet_chain(kHp)->size(), 2u);
  auto intruder = grown;
  intruder.simple(FleetOpKind::lock, ed_device(0xE6), key_of(other));
  // Genesis is 0, the add of me_signer is 1 and the intruder's lock is 2. Unlike a fork, this
  // chain does extend the stored head, so it passes the stale check and is refused by the fold.
  EXPECT_EQ(put_fleet_chain(service.endpoint(), intruder.ops, clock).error().message,
            "zemk fleet_put bad_request: chain does not fold: SignerNotMember { index: 2 }");
  EXPECT_EQ(put_fleet_chain(service.endpoint(), intruder.ops, clock).error().kind, FleetPutError::Kind::other);

  // "stale" is stale whatever the status; other statuses follow the status rule.
  service.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("stale", "", 200); });
  EXPECT_EQ(put_fleet_chain(service.endpoint(), grown.ops, clock).error().message, "fleet: stale");
  // The "stale" handler is still installed at this point. Getting 503 shows that an armed fault
  // takes precedence over a handler.
  service.inject(Fault::unavailable, "fleet");
  EXPECT_EQ(put_fleet_chain(service.endpoint(), grown.ops, clock).error().message, "ZEMK transport 503");
  // The kind comes from the refusal's reason, not from the words of its text.
  service.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("device_owned", "elsewhere"); });
  EXPECT_EQ(put_fleet_chain(service.endpoint(), grown.ops, clock).error().kind, FleetPutError::Kind::device_owned);
  // The text holds both special words and the kind is still other, because the reason is "locked".
  service.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("locked", "device_owned stale"); });
  EXPECT_EQ(put_fleet_chain(service.endpoint(), grown.ops, clock).error().kind, FleetPutError::Kind::other);
}

TEST_F(FleetServiceTest, UploadKeepsVersionOneOps) {
  auto c = chain_of(other);
  // Built by hand rather than with add, so that the version and the consent can be set before push
  // signs the op as other. The consent is made over the same kHp and kOpTime that the op carries,
  // so those values must be changed together.
  FleetOp add = c.op(FleetOpKind::add, me.public_key());
  add.version = 1;
  add.consent_time = kOpTime;
  add.consent = join_consent(me_signer, kHp, kOpTime);
  c.push(add, other);
  ASSERT_TRUE(put_fleet_chain(service.endpoint(), c.ops, clock));
  const auto sent = service.received("fleet").at(0).section;
  // The op at index 1 is the add. It starts directly with the hP value, whereas a leading number
  // is read as a version, as the lone 9 in the undecodable case shows. Value 7 is the consent
  // signature, sent unchanged.
  EXPECT_EQ(sent.fields[1].values[0].kind(), qxd::Kind::hP);
  EXPECT_EQ(*sent.fields[1].values[7].bytes_payload(), add.consent[0].signature);
  EXPECT_EQ(service.fleet_chain(kHp), c.ops);
}

TEST_F(FleetServiceTest, VerifiedFetchChecksTheSlot) {
  // An empty slot is a success with no members, not an error. Callers have to tell the two apart,
  // since only the first allows founding a fleet.
  EXPECT_EQ(check_chain_handle_proof(service.endpoint(), kHp, clock).value(), std::vector<Key32>{});

  auto c = chain_of(other);
  c.add(other, me_signer);
  service.store_fleet_chain(kHp, c.ops);
  // Members come in chain order, the founder first.
  EXPECT_EQ(check_chain_handle_proof(service.endpoint(), kHp, clock).value(),
            (std::vector<Key32>{key_of(other), me.public_key()}));

  // A valid chain filed under another identity's slot.
  const Key32 elsewhere = filled32(0x33);
  // The ops themselves still name kHp, so the chain folds and only the comparison with the
  // requested slot can catch the mismatch. Without that check, a service could answer with some
  // other fleet's valid chain.
  service.store_fleet_chain(elsewhere, c.ops);
  const auto refused = check_chain_handle_proof(service.endpoint(), elsewhere, clock);
  EXPECT_EQ(refused.error().message, "fleet chain is not for this handle_proof slot — refusing it");
  EXPECT_EQ(refused.error().kind, FleetFetchError::Kind::other);
  EXPECT_EQ(establish(elsewhere).error().message, "fleet chain is not for this handle_proof slot — refusing it");
  EXPECT_EQ(service.count("fleet"), 0u);

  // Strips the signatures from the add and leaves the genesis intact, so the error names index 1.
  // Storing it under kHp replaces the valid chain planted earlier.
  c.ops[1].eggs.clear();
  service.store_fleet_chain(kHp, c.ops);
  EXPECT_EQ(check_chain_handle_proof(service.endpoint(), kHp, clock).error().message,
            "stored fleet invalid: InsufficientEggs { index: 1 }");
}

TEST_F(FleetServiceTest, OnlyTheServiceSayingTheFleetIsNotRootedHereIsTheOtherRootKind) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    FleetFetchError::Kind kind;
  };
  // The first two cases share the reason bad_request and differ only in text, so the reason alone
  // doesn't decide other_root. The second uses the client's own wording for a slot mismatch, which
  // must not count when it comes from the service.
  const std::vector<Case> cases = {
      {"the service's own words",
       [&] {
         service.refuse_next("fleet_get", std::string(reason::bad_request), "the fleet is not rooted in this identity");
       },
       FleetFetchError::Kind::other_root},
      {"the chain check's refusal text, from the service",
       [&] {
         service.refuse_next("fleet_get", std::string(reason::bad_request),
                             "fleet chain is not for this handle_proof slot — refusing it");
       },
       FleetFetchError::Kind::other},
      {"another refusal", [&] { service.refuse_next("fleet_get", std::string(reason::locked), "slot locked"); },
       FleetFetchError::Kind::other},
      {"the service unreachable", [&] { service.inject(Fault::connect, "fleet_get"); }, FleetFetchError::Kind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const auto members = check_chain_handle_proof(service.endpoint(), kHp, clock);
    ASSERT_FALSE(members.has_value());
    EXPECT_EQ(members.error().kind, c.kind);
    EXPECT_FALSE(members.error().message.empty());
    // The chain read that keeps the text alone says the same.
    c.arrange();
    // The refusal or fault is armed again before this second read because arming covers a single
    // request. Without it this read would reach the empty slot and succeed.
    const auto ops = zemk_fleet_get(service.endpoint(), kHp, clock);
    ASSERT_FALSE(ops.has_value());
    EXPECT_EQ(ops.error(), members.error().message);
  }
}

TEST_F(FleetServiceTest, SignedRequestsCarryEd25519AndFalconEggs) {
  // The full key set includes SPHINCS+; requests never carry it.
  const auto full = DeviceSigner::full(derived_keys());
  service.on("probe", [](FakeZemkService& s, const ServiceRequest& r) {
    qxd::QxdSection ok("probe_ack");
    ok.add_value("n", qxd::QxdType::u(r.section.fields.size()));
    return s.reply(std::move(ok));
  });
  // The checks further down rely on this order: request 0 is from the full signer and request 1
  // from the Ed25519-only one.
  for (const DeviceSigner* signer : std::array<const DeviceSigner*, 2>{&full, &me_signer}) {
    qxd::QxdSection probe("probe");
    probe.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(kHp.begin(), kHp.end())));
    auto reply = send_device_signed_request(service.endpoint(), *signer, std::move(probe), "probe", clock);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(service_client::verify_zemk_response(reply->body, service.service_key())->name, "probe_ack");
  }
  const auto sent = service.received("probe");
  ASSERT_EQ(sent.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const base::Bytes& doc = sent[i].bytes;
    const auto key = (i == 0 ? full : me_signer).ed25519_public_key();
    ASSERT_TRUE(qxd::parse_verified_header(doc, qxd::PinnedKey(key)));
    // The signatures sit in a slot inside the document itself. Its offset and length are needed
    // both to read the list and to rebuild the bytes that were signed.
    auto slot = qxd::locate_signature_slot(doc).value();
    auto eggs = qxd::parse_egg_list(base::ByteView(doc).subspan(slot.offset, slot.len)).value();
    // The full signer holds three kinds of key but sends two signatures, Ed25519 and then Falcon.
    // The other signer sends just the first.
    ASSERT_EQ(eggs.size(), i == 0 ? 2u : 1u);
    if (i == 0) {
      // A signature can't cover its own bytes, so the signed hash is taken with the whole slot set
      // to zero. Hashing the document as sent would give a different digest and the check would
      // fail.
      base::Bytes zeroed = doc;
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, 0);
      EXPECT_EQ(eggs[1].scheme, kSchemeFalcon512);
      EXPECT_TRUE(verify_egg(*full.key_bundle(), eggs[1], primitives::blake3(zeroed)));
    }
  }
  // The same document twice is a replay.
  auto again = service_client::zemk_request(service.endpoint(), sent[0].bytes);
  EXPECT_EQ(service_client::read_zemk_reply(again->body, service.service_key())->reason, "replay");
}

TEST_F(FleetServiceTest, MemberOnlyOperationsRefuseOthers) {
  service.store_fleet_chain(kHp, chain_of(other).ops);
  service.on("device_lock", [](FakeZemkService& s, const ServiceRequest& r) {
    // require_member returns a ready refusal for a sender outside the chain and nothing for a
    // member, so a handler must return that refusal before doing its own work.
    if (auto refused = s.require_member(r, kHp)) return *refused;
    return s.reply(qxd::QxdSection("device_lock_ack"));
  });
  auto send = [&](const DeviceSigner& who) {
    qxd::QxdSection lock("device_lock");
    lock.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(kHp.begin(), kHp.end())));
    // A refusal still arrives as an answered request, so value() holds for both senders. The
    // outcome has to be read from the body.
    return send_device_signed_request(service.endpoint(), who, std::move(lock), "device_lock", clock).value();
  };
  EXPECT_EQ(service_client::read_zemk_reply(send(me_signer).body, service.service_key())->reason, "not_member");
  const auto ok = send(other);
  EXPECT_EQ(ok.status, 200);
  // read_zemk_reply yields a value only for a refusal, so an empty result is the success case.
  EXPECT_FALSE(service_client::read_zemk_reply(ok.body, service.service_key()));
}

}  // namespace
}  // namespace zemk
