/*
 * Folds chains built op by op and checks the members, locks, bundles and scheme floor that result,
 * or the error and the index of the op that caused it. The error table breaks one rule per chain,
 * at its last op, and a final count makes sure that every error kind has a case. The other tests
 * take valid chains and step across a limit, such as the consent window or a rise of the floor.
 * Scheme masks run through all of it: 1 is Ed25519, 3 is Ed25519 with Falcon-512, and the floor is
 * the mask an op's eggs have to cover.
 */
#include "zemk/fleet_fold.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fleet_chain_util.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using K = FleetChainErrorKind;
using Op = FleetOpKind;

// Devices: A founds the fleet; B and C join. Falcon-capable twins for floor cases.
const DeviceSigner& A() { static const auto d = ed_device(0xA1); return d; }
// Built once on first use, so each call returns the same device and keys can be compared across
// helpers.
const DeviceSigner& B() { static const auto d = ed_device(0xB2); return d; }
const DeviceSigner& C() { static const auto d = ed_device(0xC3); return d; }
// Owning a Falcon key is not enough to raise the floor: until a bundle is on the chain, FA and FB
// count as Ed25519 only.
const DeviceSigner& FA() { static const auto d = falcon_device(0xA4); return d; }
const DeviceSigner& FB() { static const auto d = falcon_device(0xB5); return d; }

// Returned by value, so a case can extend or damage its chain without touching another. The next
// op pushed gets index 1; after with_b() or falcon_floor() it gets index 2.
ChainBuilder founded() {
  ChainBuilder c;
  c.genesis(A());
  return c;
}
ChainBuilder with_b() {
  auto c = founded();
  c.add(A(), B());
  return c;
}
// FA founded and declared Ed25519 + Falcon-512: the floor is 3.
ChainBuilder falcon_floor() {
  ChainBuilder c;
  // The declare is signed with both schemes because a new bundle has to be proven by its own keys,
  // even while the floor is still 1.
  c.genesis(FA()).declare(FA(), ed_falcon_bundle(FA()), 3);
  return c;
}

// A chain builder paired with the exact error expected, where the number is the zero-based index
// of the offending op.
struct Case {
  const char* name;
  std::function<std::vector<FleetOp>()> chain;
  FleetChainError want;
};

// Most cases alter an op between op() and push(). push() signs the op as altered, so the signature
// holds and the fold reports the rule in question, not BadSignature.
std::vector<Case> cases() {
  return {
      {"empty", [] { return std::vector<FleetOp>{}; }, {K::Empty, 0}},
      {"second genesis", [] { return founded().genesis(A()).ops; }, {K::NotGenesisFirst, 1}},
      {"genesis by another", [] {
         ChainBuilder c;
         FleetOp g = c.op(Op::genesis, key_of(A()));
         g.identity = filled32(7);
         // The op is about A but signed by B.
         return c.push(g, B()).ops;
       }, {K::GenesisNotSelfSigned, 0}},
      {"zero identity", [] {
         ChainBuilder c;
         // Pushed by hand because genesis() would have filled in an identity.
         return c.push(c.op(Op::genesis, key_of(A())), A()).ops;
       }, {K::BadIdentityBinding, 0}},
      {"identity on add", [] {
         auto c = founded();
         FleetOp o = c.op(Op::add, key_of(B()));
         o.consent_time = kOpTime;
         o.consent = join_consent(B(), c.hp, kOpTime);
         o.identity = filled32(1);
         return c.push(o, A()).ops;
       }, {K::StrayIdentityBinding, 1}},
      {"consent by another device", [] {
         auto c = founded();
         FleetOp o = c.op(Op::add, key_of(B()));
         o.consent_time = kOpTime;
         // C signs a consent that names C, while the op adds B.
         o.consent = join_consent(C(), c.hp, kOpTime);
         return c.push(o, A()).ops;
       }, {K::BadConsent, 1}},
      {"stale consent", [] {
         auto c = founded();
         FleetOp o = c.op(Op::add, key_of(B()));
         // One tick past the window. The consent is signed for this same time, so its age is the
         // sole reason for refusal.
         o.consent_time = kOpTime + kConsentWindowTicks + 1;
         o.consent = join_consent(B(), c.hp, o.consent_time);
         return c.push(o, A()).ops;
       }, {K::ConsentStale, 1}},
      {"consent on a lock", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::lock, key_of(B()));
         // A consent time alone counts as consent, even without eggs.
         o.consent_time = 5;
         return c.push(o, A()).ops;
       }, {K::StrayConsent, 2}},
      {"remove with consent time only", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::remove, key_of(B()));
         // With the time left unset, the same op would give RemoveNotSelfSigned, as a later case
         // shows; the lone time is reported first.
         o.consent_time = kOpTime;
         return c.push(o, A()).ops;
       }, {K::StrayConsent, 2}},
      {"checkpoint number on a lock", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::lock, key_of(B()));
         o.fanout_epoch = 1;
         return c.push(o, A()).ops;
       }, {K::StrayCheckpoint, 2}},
      {"checkpoint zero", [] {
         auto c = founded();
         FleetOp o = c.op(Op::checkpoint, key_of(A()));
         // Only the commit is set; k keeps its default.
         o.commit = filled32(3);
         return c.push(o, A()).ops;
       }, {K::CheckpointMalformed, 1}},
      {"checkpoint two first", [] {
         auto c = founded();
         FleetOp o = c.op(Op::checkpoint, key_of(A()));
         o.commit = filled32(3);
         // No checkpoint 1 comes before it, so the sequence cannot start at 2.
         o.k = 2;
         return c.push(o, A()).ops;
       }, {K::CheckpointOutOfSequence, 1}},
      {"bundle on a lock", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::lock, key_of(B()));
         o.bundle = ed_falcon_bundle(FB());
         return c.push(o, A()).ops;
       }, {K::StrayBundle, 2}},
      {"declare without bundle", [] { return founded().simple(Op::declare, A(), key_of(A())).ops; },
       {K::BadBundle, 1}},
      {"declare for another", [] {
         ChainBuilder c;
         // FB joins without a bundle, then FA signs a declare on its behalf.
         c.genesis(FA()).add(FA(), FB());
         FleetOp o = c.op(Op::declare, key_of(FB()));
         o.bundle = ed_falcon_bundle(FB());
         return c.push(o, FA(), 1).ops;
       }, {K::DeclareNotSelfSigned, 2}},
      {"declare drops Falcon", [] {
         // B keeps the floor at Ed25519, so the weaker declare is signed well enough.
         ChainBuilder c;
         c.genesis(FA()).add(FA(), B()).declare(FA(), ed_falcon_bundle(FA()), 3);
         const auto pub = key_of(FA());
         // The bundle itself is valid, but it lists Ed25519 alone after FA had declared both
         // schemes.
         return c.declare(FA(), *validate_key_bundle({{0, base::Bytes(pub.begin(), pub.end())}}), 1).ops;
       }, {K::CapabilityRegression, 3}},
      {"add below the floor", [] { return falcon_floor().add(FA(), B(), std::nullopt, 3).ops; }, {K::BelowFloor, 2}},
      {"declare signed by Ed25519 alone", [] {
         ChainBuilder c;
         // The floor is still 1 here, so one Ed25519 egg would do for another op. A declare also
         // has to be signed by each key it announces, hence DeclareUnproven and not
         // InsufficientEggs.
         return c.genesis(FA()).declare(FA(), ed_falcon_bundle(FA()), 1).ops;
       }, {K::DeclareUnproven, 1}},
      {"Ed25519 egg below a Falcon floor", [] {
         auto c = falcon_floor();
         FleetOp o = c.op(Op::checkpoint, key_of(FA()));
         o.k = 1;
         o.commit = filled32(9);
         // A single Ed25519 egg gives mask 1, while the floor is 3.
         return c.push(o, FA(), 1).ops;
       }, {K::InsufficientEggs, 2}},
      {"bundle of another device", [] {
         ChainBuilder c;
         c.genesis(FA());
         FleetOp o = c.op(Op::add, key_of(B()));
         o.consent_time = kOpTime;
         o.consent = join_consent(B(), c.hp, kOpTime);
         // The bundle holds FB's Ed25519 key, which differs from the key of B, the device being
         // added.
         o.bundle = ed_falcon_bundle(FB());
         return c.push(o, FA()).ops;
       }, {K::BundleMismatch, 1}},
      {"remove of another without consent", [] { return with_b().simple(Op::remove, A(), key_of(B())).ops; },
       {K::RemoveNotSelfSigned, 2}},
      {"leaver approves its own removal", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::remove, key_of(B()));
         o.consent_time = kOpTime;
         o.consent = leave_consent(B(), c.hp, kOpTime);
         // B's consent is valid, but a consented removal needs another member to sign the op.
         return c.push(o, B()).ops;
       }, {K::RemoveApproverIsLeaver, 2}},
      {"other handle proof", [] {
         auto c = founded();
         // Changed after the genesis, so the add and its consent agree with each other on 0x12
         // while the genesis carries 0x11.
         c.hp = filled32(0x12);
         return c.add(A(), B()).ops;
       }, {K::InconsistentHandleProof, 1}},
      {"broken link", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::checkpoint, key_of(A()));
         o.k = 1;
         o.commit = filled32(1);
         // Flipped before push() signs, so the egg covers the wrong link and the fold reports
         // BrokenChain.
         o.prev[0] ^= 1;
         return c.push(o, A()).ops;
       }, {K::BrokenChain, 2}},
      {"egg of an unknown scheme", [] {
         auto c = founded();
         c.add(A(), B());
         // Added after signing. The valid Ed25519 egg is still there, so one egg of an unknown
         // scheme is enough to reject the op.
         c.ops.back().eggs.push_back(qxd::Egg{5, base::Bytes(64, 1)});
         return c.ops;
       }, {K::BadSignature, 1}},
      {"altered egg", [] {
         auto c = with_b();
         c.ops.back().eggs[0].signature[5] ^= 1;
         return c.ops;
       }, {K::BadSignature, 1}},
      {"add by a non-member first", [] {
         ChainBuilder c;
         // A chain that starts with an add fails on its signer, at index 0, since nobody is a
         // member yet.
         return c.add(A(), B()).ops;
       }, {K::SignerNotMember, 0}},
      {"locked signer", [] {
         auto c = with_b();
         // The lock of B is op 3, so B's checkpoint is refused at index 4. B is still a member at
         // that point, hence SignerLocked and not SignerNotMember.
         c.add(A(), C()).simple(Op::lock, A(), key_of(B()));
         FleetOp o = c.op(Op::checkpoint, key_of(B()));
         o.k = 1;
         o.commit = filled32(1);
         return c.push(o, B()).ops;
       }, {K::SignerLocked, 4}},
      {"lock of the signer", [] { return with_b().simple(Op::lock, A(), key_of(A())).ops; }, {K::LockMalformed, 2}},
      {"lock of a non-member", [] { return with_b().simple(Op::lock, A(), key_of(C())).ops; }, {K::LockMalformed, 2}},
      {"second lock", [] {
         return with_b().simple(Op::lock, A(), key_of(B())).simple(Op::lock, A(), key_of(B())).ops;
       }, {K::LockMalformed, 3}},
      {"unlock of an unlocked", [] { return with_b().simple(Op::unlock, A(), key_of(B())).ops; },
       {K::LockMalformed, 2}},
      {"add twice", [] { return with_b().add(A(), B()).ops; }, {K::AddExistingMember, 2}},
      {"consented remove of a non-member", [] {
         auto c = with_b();
         FleetOp o = c.op(Op::remove, key_of(C()));
         o.consent_time = kOpTime;
         o.consent = leave_consent(C(), c.hp, kOpTime);
         return c.push(o, A()).ops;
       }, {K::RemoveNonMember, 2}},
  };
}

TEST(FleetFold, EveryRuleRejectsItsChainAtItsOp) {
  std::set<K> seen;
  for (const Case& c : cases()) {
    const auto chain = c.chain();
    auto fold = fold_fleet_chain(chain);
    // Stops the test here, because error() may not be read from a fold that succeeded.
    ASSERT_FALSE(fold) << c.name;
    EXPECT_EQ(fold.error(), c.want) << c.name << ": got " << debug_text(fold.error());
    seen.insert(c.want.kind);
  }
  // Ties the table to the number of error kinds: a new kind that raises the count fails here until
  // it has a case.
  EXPECT_EQ(seen.size(), kFleetChainErrorKinds);
}

TEST(FleetFold, DebugFormNamesTheIndex) {
  // Empty and BadIdentityBinding print without an index; the other two forms carry theirs.
  EXPECT_EQ(debug_text({K::Empty, 0}), "Empty");
  EXPECT_EQ(debug_text({K::BadIdentityBinding, 0}), "BadIdentityBinding");
  EXPECT_EQ(debug_text({K::BrokenChain, 3}), "BrokenChain { index: 3 }");
  EXPECT_EQ(debug_text({K::RemoveNonMember, 12}), "RemoveNonMember { index: 12 }");
}

TEST(FleetFold, ValidChainGivesMembersLocksAndBundles) {
  auto c = with_b();
  // C is locked but remains a member, while B signs its own removal and so needs no consent.
  c.add(A(), C()).simple(Op::lock, A(), key_of(C())).simple(Op::remove, B(), key_of(B()));
  auto fold = fold_fleet_chain(c.ops);
  ASSERT_TRUE(fold) << debug_text(fold.error());
  EXPECT_EQ(fold->members, (std::vector<Key32>{key_of(A()), key_of(C())}));
  EXPECT_EQ(fold->locked, (std::vector<Key32>{key_of(C())}));
  // The entries belong to B and C, who were added; the founder gets none.
  ASSERT_EQ(fold->member_bundles.size(), 2u);  // B keeps its entry after leaving
  EXPECT_EQ(fold->member_bundles[0].first, key_of(B()));
  EXPECT_EQ(fold->floor, 1);
  EXPECT_EQ(fleet_chain_members(c.ops).value(), fold->members);
  EXPECT_EQ(fleet_chain_locked_devices(c.ops).value(), fold->locked);

  // Unlocking and a consented removal by another member.
  c.simple(Op::unlock, A(), key_of(C()));
  FleetOp leave = c.op(Op::remove, key_of(C()));
  leave.consent_time = kOpTime - 10;
  // The consent covers the leaving time, so consent_time has to be set first. It may differ from
  // the op's time, here by 10 ticks.
  leave.consent = leave_consent(C(), c.hp, leave.consent_time);
  c.push(leave, A());
  fold = fold_fleet_chain(c.ops);
  ASSERT_TRUE(fold) << debug_text(fold.error());
  EXPECT_EQ(fold->members, std::vector<Key32>{key_of(A())});
  EXPECT_TRUE(fold->locked.empty());
}

TEST(FleetFold, ConsentWindowIsOneHourEitherWay) {
  for (const std::int64_t sign : {1, -1}) {
    for (const std::int64_t extra : {0, 1}) {
      auto c = founded();
      FleetOp o = c.op(Op::add, key_of(B()));
      // Tries both edges. With sign -1, extra 0 gives exactly kOpTime - kConsentWindowTicks, which
      // passes, and extra 1 goes one tick earlier, which is stale.
      o.consent_time = kOpTime + sign * (kConsentWindowTicks + extra);
      o.consent = join_consent(B(), c.hp, o.consent_time);
      c.push(o, A());
      auto fold = fold_fleet_chain(c.ops);
      if (extra == 0) {
        EXPECT_TRUE(fold) << sign;
      } else {
        ASSERT_FALSE(fold);
        EXPECT_EQ(fold.error(), (FleetChainError{K::ConsentStale, 1})) << sign;
      }
    }
  }
}

TEST(FleetFold, GenesisIdentityBinding) {
  const auto identity = ed_key(0x77);
  // Length 0 means no binding and is accepted, 64 holds a real signature, and 63 and 65 are
  // refused by one byte either way.
  for (const std::size_t len : {0u, 63u, 64u, 65u}) {
    ChainBuilder c;
    FleetOp g = c.op(Op::genesis, key_of(A()));
    g.identity = identity.public_key();
    // Set before the identity signs, so the op it signs already names the signer that push() will
    // write.
    g.signer = key_of(A());
    if (len == 64) {
      const auto sig = identity.sign(fleet_op_signing_bytes(g));
      g.identity_binding.assign(sig.begin(), sig.end());
    } else {
      g.identity_binding.assign(len, 0x42);
    }
    c.push(g, A());
    auto fold = fold_fleet_chain(c.ops);
    if (len == 0 || len == 64) {
      EXPECT_TRUE(fold) << len;
    } else {
      ASSERT_FALSE(fold) << len;
      EXPECT_EQ(fold.error(), (FleetChainError{K::BadIdentityBinding, 0})) << len;
    }
  }
}

TEST(FleetFold, FloorRisesWhenTheLastWeakMemberIsLocked) {
  // FA declares Falcon, B (Ed25519 only) keeps the floor at 1 until it is locked.
  ChainBuilder c;
  c.genesis(FA()).add(FA(), B()).declare(FA(), ed_falcon_bundle(FA()), 3);
  EXPECT_EQ(fold_fleet_chain(c.ops)->floor, 1);
  // An Ed25519 egg is enough because the floor is still 1 when this op is judged; the rise to 3
  // applies from the next op on.
  c.simple(Op::lock, FA(), key_of(B()), 1);
  EXPECT_EQ(fold_fleet_chain(c.ops)->floor, 3);
  // The same single egg now falls short, so the unlock at index 4 fails even though it would bring
  // the floor back down.
  c.simple(Op::unlock, FA(), key_of(B()), 1);
  auto fold = fold_fleet_chain(c.ops);
  ASSERT_FALSE(fold);
  EXPECT_EQ(fold.error(), (FleetChainError{K::InsufficientEggs, 4}));
}

TEST(FleetFold, AddUnderAFalconFloorNeedsFalconKeysAndConsent) {
  auto c = falcon_floor();
  // The op carries both eggs but FB's consent only Ed25519, so the consent alone is refused.
  c.add(FA(), FB(), ed_falcon_bundle(FB()), 3, 1);
  EXPECT_EQ(fold_fleet_chain(c.ops).error(), (FleetChainError{K::BadConsent, 2}));
  // Takes the refused add off, so the next one links to the declare again.
  c.ops.pop_back();
  c.add(FA(), FB(), ed_falcon_bundle(FB()), 3, 3);
  auto fold = fold_fleet_chain(c.ops);
  ASSERT_TRUE(fold) << debug_text(fold.error());
  EXPECT_EQ(fold->floor, 3);
  EXPECT_EQ(fleet_device_schemes(c.ops, key_of(FB())), 3);
}

TEST(FleetFold, ReAddedDeviceKeepsItsFirstBundleEntry) {
  ChainBuilder c;
  // The add itself needs one egg since the floor is 1, but FB consents with both schemes because
  // it brings a Falcon bundle.
  c.genesis(FA()).add(FA(), FB(), ed_falcon_bundle(FB()), 1, 3);
  c.simple(Op::remove, FB(), key_of(FB()), 3);
  c.add(FA(), FB(), std::nullopt, 1, 1);
  auto fold = fold_fleet_chain(c.ops);
  ASSERT_TRUE(fold) << debug_text(fold.error());
  // Both adds of FB leave an entry, the first with its bundle and the second without. Lookups take
  // the first, so FB still counts as 3.
  ASSERT_EQ(fold->member_bundles.size(), 2u);
  EXPECT_EQ(fleet_device_schemes(c.ops, key_of(FB())), 3);
  // Signing now uses the first entry: an Ed25519-only egg by FB still verifies.
  c.simple(Op::remove, FB(), key_of(FB()), 1);
  EXPECT_TRUE(fold_fleet_chain(c.ops));
}

TEST(FleetFold, DeviceSchemesDefaultToEd25519) {
  auto c = with_b();
  EXPECT_EQ(fleet_device_schemes(c.ops, key_of(A())), 1);  // no entry for the founder
  EXPECT_EQ(fleet_device_schemes(c.ops, key_of(B())), 1);  // added without a bundle
  ChainBuilder f;
  f.genesis(FA()).declare(FA(), ed_falcon_bundle(FA()), 3);
  EXPECT_EQ(fleet_device_schemes(f.ops, key_of(FA())), 3);
  // Without one of its eggs the declare no longer proves the bundle, and a chain that fails to
  // fold gives the default of 1 instead of an error.
  f.ops.back().eggs.pop_back();  // the chain no longer folds
  EXPECT_EQ(fleet_device_schemes(f.ops, key_of(FA())), 1);
}

TEST(FleetFold, JoinRequestCheck) {
  const Key32 hp = filled32(0x11);
  const auto identity = ed_key(0x77);
  // Takes the bundle and the consent schemes separately, so a request can claim more than its
  // consent proves. The device and the identity both sign the same message of hp, device key and
  // time.
  auto request_for = [&](const DeviceSigner& d, std::optional<KeyBundle> kb, std::uint16_t schemes) {
    BindRequest r;
    r.dk = key_of(d);
    r.t = kOpTime;
    r.kb = std::move(kb);
    r.ds = join_consent(d, hp, r.t, schemes);
    const auto sig = identity.sign(bind_request_message(hp, r.dk, r.t));
    r.is.assign(sig.begin(), sig.end());
    return r;
  };
  EXPECT_TRUE(verify_fleet_request(request_for(B(), std::nullopt, 1), hp, identity.public_key()));
  EXPECT_TRUE(verify_fleet_request(request_for(FB(), ed_falcon_bundle(FB()), 3), hp, identity.public_key()));

  // The bundle claims Falcon but the consent is signed with Ed25519 alone.
  EXPECT_FALSE(verify_fleet_request(request_for(FB(), ed_falcon_bundle(FB()), 1), hp, identity.public_key()));
  // The bundle belongs to FB while the request is for B.
  EXPECT_FALSE(verify_fleet_request(request_for(B(), ed_falcon_bundle(FB()), 1), hp, identity.public_key()));
  EXPECT_FALSE(verify_fleet_request(request_for(B(), std::nullopt, 1), hp, ed_key(0x78).public_key()));
  // Both signatures were made for hp 0x11, so checking against 0x12 fails.
  EXPECT_FALSE(verify_fleet_request(request_for(B(), std::nullopt, 1), filled32(0x12), identity.public_key()));
  auto no_eggs = request_for(B(), std::nullopt, 1);
  // The identity's signature is still in place; it cannot stand in for the device's own consent.
  no_eggs.ds.clear();
  EXPECT_FALSE(verify_fleet_request(no_eggs, hp, identity.public_key()));
}

}  // namespace
}  // namespace zemk
