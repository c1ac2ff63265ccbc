/*
 * Tests moving an identity to a successor key: a record carries the old fleet chain, the new key
 * and signed vouches ("eggs") from devices of that chain. The fixture builds one chain with a
 * current pair of members and a removed one, and its helpers sign eggs and wrap them in records.
 * From there the tests go outward: the rules on a record in memory, then the errors of its wire
 * form, then the worker that fetches a record from a fake service and posts a verdict. GoogleTest
 * makes a new fixture for each test, so a stored record or an injected fault does not carry over.
 */
#include "zemk/succession.hpp"

#include <gtest/gtest.h>

#include "fleet_chain_util.hpp"
#include "logging/log.hpp"
#include "zemk/testing/fake_join_desk.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;

// The helpers read `chain`, which SetUp fills, so they can be called only from test bodies and not
// from member initialisers.
class SuccessionTest : public ::testing::Test {
 protected:
  // Must stay declared before `desk`, whose initialiser takes this object; members are built in
  // declaration order and destroyed in reverse.
  FakeZemkService service;
  FakeJoinDesk desk{service};
  base::ManualClock clock;
  // The two current members. Both need the second scheme as well, because the chain ends at a
  // floor that one signature does not meet.
  DeviceSigner a = falcon_device(0xA1);
  DeviceSigner b = falcon_device(0xB2);
  // Keeps a working signer after its removal, so a test can show that a well-formed signature from
  // a former member does not count.
  DeviceSigner gone = ed_device(0xC3);
  ChainBuilder chain;
  // The key every egg from egg() vouches for and the one a verified record must give back.
  Key32 successor = filled32(0x5C);

  // The order matters: `gone` has to be added before it can be removed, and b joins with its
  // bundle before the last declaration, so the finished chain ends with a and b as members and
  // with floor 3. VouchRules asserts that floor before relying on it.
  void SetUp() override {
    // a and b hold Ed25519 and Falcon-512 on the chain; `gone` was a member once.
    chain.genesis(a);
    // Adds the future former member first. The op that removes it below is signed through push
    // with the chain still holding b, so a removal does not leave a as the only member.
    chain.add(a, gone);
    chain.add(a, b, ed_falcon_bundle(b), 1, 3);
    chain.push(chain.op(FleetOpKind::remove, key_of(gone)), gone);
    chain.declare(a, ed_falcon_bundle(a), 3);
  }
  // The identity a record is checked against: the hash of the chain's first op. It needs a
  // non-empty chain, and ops appended later do not change it.
  Key32 genesis() const { return fleet_op_hash(chain.ops.front()); }
  // Makes one vouch of one device under one scheme. A device that should meet floor 3 therefore
  // needs two calls, egg(a, 0) and egg(a, 1).
  ContinuityEgg egg(const DeviceSigner& d, std::uint8_t scheme) const {
    // The signed message is made from the chain's hp, its genesis and the successor together, so
    // an egg is tied to this one move from this one identity.
    const auto m = continuity_message(chain.hp, genesis(), successor);
    // sign() is asked for a single scheme through its bit, yet gives a list; the match on the
    // scheme number picks the entry that belongs in the egg.
    for (const auto& s : d.sign(m, scheme_bit(scheme))) {
      if (s.scheme == scheme) return {key_of(d), scheme, s.signature};
    }
    // Reached when the device returned no signature of that scheme. The egg then has an empty
    // signature and the helper reports nothing, so a test must ask only for schemes its device
    // holds.
    return {key_of(d), scheme, {}};
  }
  // The ops are copied into the record, so a test can damage record.ops and leave the fixture's
  // chain intact for genesis() and later records.
  SuccessionRecord record(std::vector<ContinuityEgg> eggs) const { return {chain.hp, successor, chain.ops, eggs}; }
};

// Each row changes only the eggs over the same sound chain; the checks after the loop keep good
// eggs or none and damage something else. Together they separate a vouch that falls short from a
// record that is refused for another reason.
TEST_F(SuccessionTest, VouchRules) {
  // The rows depend on this value. Floor 3 asks for schemes 0 and 1 together: the pair from a
  // passes, while egg(a, 0) alone falls below it. With a lower floor the "below the floor" rows
  // would test nothing.
  ASSERT_EQ(fold_fleet_chain(chain.ops)->floor, 3);
  // A real scheme 1 signature of b with one bit flipped. Device and scheme stay right, so the
  // signature check is the only thing that can turn it down.
  ContinuityEgg bad = egg(b, 1);
  bad.signature[0] ^= 1;
  // Starts from a valid scheme 0 egg and changes just the scheme number to one that no device here
  // signs with.
  ContinuityEgg unknown = egg(a, 0);
  unknown.scheme = 3;
  const std::string none = "no valid continuity vouch from a predecessor member at the predecessor's floor";
  struct Case {
    const char* what;
    std::vector<ContinuityEgg> eggs;
    std::string error;  // empty: verified
  };
  // Falling short and being malformed are treated differently. An incomplete set from b does not
  // stop the full pair from a that follows it, but an egg with an unknown scheme refuses the whole
  // record even beside that same full pair.
  const std::vector<Case> cases = {
      {"member at the floor", {egg(a, 0), egg(a, 1)}, ""},
      {"no eggs", {}, none},
      {"former member", {egg(gone, 0)}, none},
      {"below the floor, then one that covers it", {egg(b, 0), egg(a, 0), egg(a, 1)}, ""},
      {"below the floor only", {egg(a, 0)}, none},
      {"one of two eggs fails", {egg(b, 0), bad}, none},
      {"unknown scheme beside a good vouch", {egg(a, 0), egg(a, 1), unknown}, "continuity egg names an unknown scheme"},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.what);
    auto r = check_succession_record(record(c.eggs), genesis());
    if (c.error.empty()) {
      // ASSERT leaves the whole test, not just this row, so the value is not read from a failed
      // result below.
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, successor);
    } else {
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // Chain and eggs are the ones that passed in the first row; only the pinned genesis given by the
  // caller differs. A consistent record for another identity must not be accepted.
  EXPECT_EQ(check_succession_record(record({egg(a, 0), egg(a, 1)}), filled32(1)).error(),
            "successor predecessor does not match the pinned genesis");
  // Only the record's hp is replaced. The expected error names the handle proof and not a missing
  // vouch, so the mismatch with the chain is reported ahead of any egg.
  auto other_hp = record({egg(a, 0), egg(a, 1)});
  other_hp.hp = filled32(0x12);
  EXPECT_EQ(check_succession_record(other_hp, genesis()).error(), "successor handle_proof does not match its predecessor");
  // Has no eggs on purpose. With an intact chain that gives the "no valid continuity vouch" error,
  // so getting the chain error here shows that the chain is judged before the vouches.
  auto broken = record({});
  // ops[0] is the genesis, so ops[1] is the first op whose link to an earlier op can be broken,
  // and the message has to report that same index.
  broken.ops[1].prev[0] ^= 1;
  EXPECT_EQ(check_succession_record(broken, genesis()).error(), "successor predecessor invalid: BrokenChain { index: 1 }");
}

// Decoding judges only the form of a section. The baseline holds the single egg(a, 0), which
// VouchRules rejects as below the floor, and it still has to decode.
TEST_F(SuccessionTest, DecodeErrors) {
  using qxd::Kind;
  using qxd::QxdType;
  // Shown to decode and to give back the same ops and eggs before it is altered, so an error from
  // a changed copy below comes from the change and not from the baseline.
  const auto good = succession_record_section(record({egg(a, 0)}));
  auto decoded = decode_succession_record(good);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->ops, chain.ops);
  EXPECT_EQ(decoded->eggs, std::vector<ContinuityEgg>{egg(a, 0)});

  // Copies `good` and swaps its egg field for one with the given raw values. The old field is
  // erased first; otherwise the section would hold a valid egg next to the malformed one.
  auto with_egg = [&](std::vector<QxdType> values) {
    auto s = good;
    std::erase_if(s.fields, [](const auto& f) { return f.name == "cegg"; });
    s.add_field("cegg", std::move(values));
    return s;
  };
  // A device value of the right kind and length, which lets the decoder get past the device and
  // reach the scheme and signature.
  const auto dev = QxdType::bytes(Kind::ke, base::Bytes(32, 1));
  // Copies `good` without the named field and leaves the rest, including order, as it was.
  auto without = [&](std::string_view name) {
    auto s = good;
    std::erase_if(s.fields, [&](const auto& f) { return f.name == name; });
    return s;
  };
  struct Case {
    qxd::QxdSection section;
    std::string error;
  };
  // The egg rows grow by one value at a time in the order device, scheme, signature, and each must
  // fail at the first value that is absent or wrong. An absent device or scheme has its own
  // "missing" error, but an absent signature gives the same "bad sig" as one of the wrong kind.
  // The 31-byte device is one byte short of the 32 required.
  const std::vector<Case> cases = {
      {without("hp"), "succession: missing hp"},
      {without("new"), "succession: missing new"},
      {with_egg({}), "cegg: missing device"},
      {with_egg({QxdType::bytes(Kind::ke, base::Bytes(31, 1))}), "fleet op: bad cegg device (ke32)"},
      {with_egg({dev}), "cegg: missing scheme"},
      {with_egg({dev, QxdType::x("0")}), "cegg: bad scheme"},
      {with_egg({dev, QxdType::u3(0)}), "cegg: bad sig"},
      {with_egg({dev, QxdType::u3(0), QxdType::u3(0)}), "cegg: bad sig"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_succession_record(c.section).error(), c.error);
  // Puts back an hp with 32 bytes but of kind hb, so its kind is at fault and not its length. The
  // error differs from the "missing hp" of the first row, which keeps an absent field apart from
  // an unusable one.
  auto bad_hp = without("hp");
  bad_hp.fields.insert(bad_hp.fields.begin(), qxd::QxdField{"hp", {QxdType::bytes(Kind::hb, base::Bytes(32, 1))}});
  EXPECT_EQ(decode_succession_record(bad_hp).error(), "fleet op: bad hp (hP32)");
}

// Whatever happens to the lookup, the caller must get a verdict and one wake: with no record, a
// good one, a rejected one or a failing service.
TEST_F(SuccessionTest, WorkerPostsOneVerdict) {
  // Runs one check from start to end with its own channel and counter, so the expectation of one
  // wake holds per call and not over the whole test.
  auto run = [&](const Key32& hp) {
    auto [tx, rx] = base::channel<SuccessionVerdict>();
    int woken = 0;
    // The hook holds `woken` by reference, so it must not be called after this lambda returns.
    WakeHook wake = std::make_shared<const std::function<void(std::uint8_t)>>([&](std::uint8_t) { ++woken; });
    check_identity_succession({std::move(tx), hp, genesis(), service.endpoint(), wake, &clock});
    // try_recv does not wait, so the verdict has to be in the channel by the time
    // check_identity_succession returns; the check runs to its end on the calling thread.
    auto v = rx.try_recv();
    EXPECT_TRUE(v.has_value());
    EXPECT_EQ(woken, 1);
    // EXPECT does not stop the test, so an absent verdict is replaced by a default one instead of
    // reading an empty optional.
    return v ? *v : SuccessionVerdict{};
  };
  // No record: flag 0.
  auto v = run(chain.hp);
  EXPECT_FALSE(v.verified);
  // A negative verdict still names the hp it was asked about, so a receiver can tell which check
  // it answers.
  EXPECT_EQ(v.hp, chain.hp);

  // Holds both eggs of a, the smallest set from one device that meets floor 3. With a single egg
  // the verdict below would be negative.
  desk.store_succession(chain.hp, succession_record_section(record({egg(a, 0), egg(a, 1)})));
  v = run(chain.hp);
  EXPECT_TRUE(v.verified);
  EXPECT_EQ(v.successor, successor);

  // Stored under the same hp as the good record. It is well formed and can be fetched, but its
  // only vouch is from the removed member, so the lookup that verified above must now fail.
  desk.store_succession(chain.hp, succession_record_section(record({egg(gone, 0)})));
  EXPECT_FALSE(run(chain.hp).verified);
  // The call itself now fails. The expectations inside run() still apply, so an unreachable
  // service must also end in a verdict and one wake, not in silence.
  service.inject(FakeZemkService::Fault::unavailable, "succession_get");
  EXPECT_FALSE(run(chain.hp).verified);
  // Calls succession_get directly, because run() hands back only a verdict and not the error text.
  // The text is put together from the operation's name, the refusal code "busy" and its message
  // "later".
  service.on("succession_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("busy", "later"); });
  auto fetched = succession_get(service.endpoint(), chain.hp, clock);
  EXPECT_EQ(fetched.error(), "zemk succession_get busy: later");
}

}  // namespace
}  // namespace zemk
