// Taking batches of records into a held roster: time, signature, and whose
// device signed them.

#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/groups/record_verify.hpp"
#include "qorvat/groups/standing.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::record_verify_cases {
namespace {

using testing::device_id;
using testing::filled;

// Parties and their devices (seed bytes): the founder F on 0xF1, our friend A
// on 0xA1, another friend B on 0xB1, the stranger S on 0x51.
const Id32 kGroup = filled(0x99), F = filled(0xF0), A = filled(0xA0), B = filled(0xB0), S = filled(0x50);
// kA2 and kS2 are second devices of A and S. The fixture's known map lists neither, and has no
// entry for S at all, so what they sign starts out unproven.
constexpr std::uint8_t kF = 0xF1, kA = 0xA1, kA2 = 0xA2, kB = 0xB1, kS = 0x51, kS2 = 0x52;
constexpr std::int64_t kNowTicks = 1'000'000'000'000;

// Holds one roster and the answers the verifier gets about devices. The roster persists between
// verify() calls within a test, so a later batch meets the records and the waiting list left by
// earlier ones.
struct VerifyTest : base::testing::SandboxTest {
  // Which devices belong to which party. trust() answers from it in both directions: party to
  // devices, and device to party.
  std::map<Id32, std::vector<Id32>> known{{F, {device_id(kF)}}, {A, {device_id(kA)}}, {B, {device_id(kB)}}};
  // Devices per party as a fold reports them. It is empty until a test fills it, so by default a
  // fold proves no new device.
  std::map<Id32, std::vector<Id32>> folds;
  // Proofs the verifier asked to have refreshed, in call order, so a test can check both which
  // were asked for and how often.
  std::vector<Id32> refreshed;
  std::int64_t now_ticks = kNowTicks;
  std::vector<MoleculeRoster> rosters{MoleculeRoster{kGroup, {}, {}}};

  void SetUp() override {
    SandboxTest::SetUp();  // a log of its own
    logging::clear_log();
  }

  // The callbacks capture the fixture and look things up when called, so a test may change known
  // or folds between calls. A party without an entry gives an empty list; the contains() test
  // keeps at() from throwing.
  DeviceTrust trust() {
    return DeviceTrust{
        [this](const Id32& p) { return known.contains(p) ? known.at(p) : std::vector<Id32>{}; },
        [this](const Id32& d) -> std::optional<Id32> {
          for (const auto& [p, devices] : known) {
            if (std::ranges::find(devices, d) != devices.end()) return p;
          }
          return std::nullopt;
        },
        [this](const Id32& p) { return folds.contains(p) ? folds.at(p) : std::vector<Id32>{}; },
        [this](const Id32& proof) { refreshed.push_back(proof); },
    };
  }
  // Hands the batch to roster 0 with a clock that reads now_ticks when asked. The result is true
  // when the held records changed, including through waiting records taken on this call; records
  // that were merely refused or set aside give false.
  bool verify(RosterRecords batch, BatchSource source = BatchSource::peer, std::optional<Id32> sponsor = std::nullopt) {
    return verify_molecule_records(rosters, 0, std::move(batch), trust(), [this] { return now_ticks; }, source,
                                   sponsor);
  }
  RosterRecords& held() { return rosters[0].records; }
  // Counts log texts equal to the whole string, not ones that contain it. SetUp() clears the log,
  // so an expected count of 1 refers to this test alone.
  std::size_t lines(const std::string& text) {
    const auto all = logging::read_log_texts();
    return static_cast<std::size_t>(std::ranges::count(all, text));
  }
  // The first eight hex digits of an id made of one repeated byte, as the log prints it: 0xA0
  // splits into 10 and 0, giving "a0", and four of those make "a0a0a0a0".
  static std::string id8(std::uint8_t fill) {
    static const char* hex = "0123456789abcdef";
    std::string one{hex[fill >> 4], hex[fill & 15]};
    return one + one + one + one;
  }
  // Device ids are public keys whose bytes differ, so the first four are read from the id itself,
  // two digits for each, high half first.
  static std::string dev8(std::uint8_t seed) {
    const Id32 d = device_id(seed);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 4; ++i) out += {hex[d[i] >> 4], hex[d[i] & 15]};
    return out;
  }

  // The founder's group with A admitted and vouched for.
  void found_with_a() {
    RosterRecords batch;
    batch.genesis = testing::genesis(kGroup, F, kF, 1);
    batch.insert_member(testing::member(F, kF, 1));
    batch.insert_member(testing::member(A, kA, 2));
    ASSERT_TRUE(verify(std::move(batch)));
    RosterRecords vouches;
    // insert_vouch() refuses a founder's vouch for itself while the set holds no genesis, so the
    // genesis has to be copied into this batch before the F to F vouch is added.
    vouches.genesis = held().genesis;
    vouches.insert_vouch(testing::vouch(F, F, kF, 1));
    vouches.insert_vouch(testing::vouch(F, A, kF, 2));
    ASSERT_TRUE(verify(std::move(vouches)));
    // The ids are expected in ascending order (0xA0 before 0xF0), not in the order of joining. A
    // failed ASSERT here leaves just this helper; the calling test runs on.
    ASSERT_EQ(chain_ids_matching(held()), (std::vector<Id32>{A, F}));
  }
};

TEST_F(VerifyTest, RecordsUpToThreeHundredSecondsAheadAreTaken) {
  found_with_a();
  RosterRecords batch;
  // The limit is inclusive: this stamp equals now plus the allowance and is taken, while the same
  // stamp plus one tick, in the next batch, is refused and logged.
  batch.insert_member(testing::member(A, kA, kNowTicks + 426'122'347'800, "on the edge"));
  EXPECT_TRUE(verify(std::move(batch)));
  EXPECT_EQ(held().members.at(A).m_name, "on the edge");
  RosterRecords late;
  late.insert_member(testing::member(A, kA, kNowTicks + 426'122'347'801, "one tick more"));
  late.insert_leave(testing::leave(A, kA, kNowTicks + 426'122'347'801));
  EXPECT_FALSE(verify(std::move(late)));
  EXPECT_EQ(lines("MOLECULE: member record for " + id8(0xA0) + " is dated in the future \u2014 refused"), 1u);
  EXPECT_EQ(lines("MOLECULE: leave record for " + id8(0xA0) + " is dated in the future \u2014 refused"), 1u);
  // Five ticks below the maximum, adding the allowance would overflow a signed 64-bit integer,
  // which is undefined in C++. With the sum held at the maximum, a record stamped with that
  // maximum is still within the limit.
  now_ticks = std::numeric_limits<std::int64_t>::max() - 5;  // the sum saturates
  RosterRecords far;
  far.insert_member(testing::member(A, kA, std::numeric_limits<std::int64_t>::max(), "far"));
  EXPECT_TRUE(verify(std::move(far)));
}

TEST_F(VerifyTest, BadSignaturesAreSkippedAndTheRestTaken) {
  found_with_a();
  RosterRecords batch;
  MemberRecord forged = testing::member(A, kA, 10, "forged");
  // Changing the name after signing leaves the old signature over other bytes.
  forged.m_name = "changed";
  batch.insert_member(forged);
  // The bundle names A's device but carries a signature by F's. It is checked against the device
  // it names, so it fails there, before the question of whose device it is.
  BundleRecord by_party = testing::bundle(A, kA, 10);
  by_party.b_sig = sign_record_message(testing::device_key(kF), bundle_record_message(by_party));
  batch.insert_bundle(by_party);
  // The one good record of the batch. It alone makes verify() return true, and it is kept although
  // B is no member of the group.
  batch.insert_leave(testing::leave(B, kB, 3));
  EXPECT_TRUE(verify(std::move(batch)));
  EXPECT_EQ(lines("MOLECULE: member record for " + id8(0xA0) + " fails its signature \u2014 skipped"), 1u);
  EXPECT_EQ(lines("MOLECULE: bundle for device " + dev8(kA) + " fails its signature \u2014 skipped"), 1u);
  EXPECT_TRUE(held().bundles.empty());
  EXPECT_TRUE(held().leaves.contains(B));
  EXPECT_FALSE(verify(RosterRecords{}));  // an empty batch changes nothing
}

// The fault: a record counted under whatever key it named.
TEST_F(VerifyTest, RecordsForAMemberSignedByAnotherFriendsDeviceAreRefused) {
  found_with_a();
  const RosterRecords before = held();
  struct Case {
    const char* kind;
    std::function<void(RosterRecords&)> add;
  };
  // Each record here carries a valid signature by B's device but speaks for A; for the vouch, A is
  // the voucher. Since that device is known to belong to B, the record is refused at once. A
  // device that nobody is known to own would make it wait instead.
  const Case cases[] = {
      {"leave", [](RosterRecords& r) { r.insert_leave(testing::leave(A, kB, 5)); }},
      {"title", [](RosterRecords& r) { r.offer_title(testing::title(A, kB, 5, "taken over")); }},
      {"vouch", [](RosterRecords& r) { r.insert_vouch(testing::vouch(A, B, kB, 5)); }},
      {"bundle", [](RosterRecords& r) { r.insert_bundle(testing::bundle(A, kB, 5)); }},
      {"member", [](RosterRecords& r) { r.insert_member(testing::member(A, kB, 5)); }},
  };
  for (const Case& c : cases) {
    RosterRecords batch;
    c.add(batch);
    EXPECT_FALSE(verify(std::move(batch))) << c.kind;
    EXPECT_EQ(lines(std::string("MOLECULE: ") + c.kind + " record for " + id8(0xA0) + " signed by " + dev8(kB) +
                    " \u2014 not a device of that party; refused"),
              1u)
        << c.kind;
  }
  // Full equality with the earlier copy shows that none of the five left a trace, and the empty
  // waiting list shows that they are not tried again later.
  EXPECT_EQ(held(), before);
  EXPECT_TRUE(rosters[0].waiting.empty());
  EXPECT_EQ(chain_ids_matching(held()), (std::vector<Id32>{A, F}));
}

// A stranger's records signed by its own key decide nothing without a vouch.
TEST_F(VerifyTest, AStrangersSelfSignedRecordsWaitAndDecideNothing) {
  found_with_a();
  RosterRecords batch;
  batch.insert_member(testing::member(S, kS, 5));
  batch.insert_leave(testing::leave(A, kS, 6));  // an unknown device acting for A
  batch.insert_vouch(testing::vouch(S, A, kS, 5));
  EXPECT_FALSE(verify(std::move(batch)));
  EXPECT_FALSE(held().members.contains(S));
  EXPECT_FALSE(held().leaves.contains(A));
  // All three are set aside, not refused: the device is unknown, so it may yet turn out to belong
  // to the party named.
  EXPECT_EQ(rosters[0].waiting.size(), 3u);
  // Three waiting records lead to one request; the leave and the vouch add none.
  EXPECT_EQ(refreshed, (std::vector<Id32>{filled(0x50)}));  // the members' handle proof
  EXPECT_FALSE(verify(RosterRecords{}));  // tried again: still waiting, not asked for again
  EXPECT_EQ(rosters[0].waiting.size(), 3u);
  EXPECT_EQ(refreshed.size(), 1u);
}

TEST_F(VerifyTest, AJoinDeltaIntroducesTheJoiner) {
  found_with_a();
  RosterRecords delta;
  delta.insert_member(testing::member(S, kS, 10, "joiner"));
  delta.insert_bundle(testing::bundle(S, kS, 10));
  // This vouch does the introducing: A is standing and signs with a known device. The member
  // record then names S's device, and the bundle counts because it comes from that same device.
  delta.insert_vouch(testing::vouch(A, S, kA, 10));
  EXPECT_TRUE(verify(std::move(delta)));
  EXPECT_EQ(chain_ids_matching(held()), (std::vector<Id32>{S, A, F}));
  EXPECT_TRUE(held().bundles.contains({S, device_id(kS)}));
  EXPECT_TRUE(rosters[0].waiting.empty());
  // Its device is trusted for it from now on, and for nobody else.
  RosterRecords later;
  // known still has no entry for S, so the trust in its device comes from the held member record.
  // The true result below is due to the title; the leave for A is not taken.
  later.offer_title(testing::title(S, kS, 11, "renamed by the joiner"));
  later.insert_leave(testing::leave(A, kS, 12));
  EXPECT_TRUE(verify(std::move(later)));
  EXPECT_EQ(held().title->t_title, "renamed by the joiner");
  EXPECT_FALSE(held().leaves.contains(A));
}

// A join delta split over two batches: the joiner's records wait for the vouch.
TEST_F(VerifyTest, AJoinersRecordsWaitingForTheirVouchAreTakenWithIt) {
  found_with_a();
  RosterRecords records;
  records.insert_member(testing::member(S, kS, 10, "joiner"));
  records.insert_bundle(testing::bundle(S, kS, 10));
  EXPECT_FALSE(verify(std::move(records)));
  EXPECT_EQ(rosters[0].waiting.size(), 2u);
  EXPECT_FALSE(is_standing(held(), S));
  RosterRecords vouch;
  vouch.insert_vouch(testing::vouch(A, S, kA, 10));
  // The batch holds just the vouch. Once that is taken the waiting records are tried again in the
  // same call, so the member record and the bundle come in with it.
  EXPECT_TRUE(verify(std::move(vouch)));
  EXPECT_TRUE(is_standing(held(), S));
  EXPECT_TRUE(held().bundles.contains({S, device_id(kS)}));
  EXPECT_TRUE(rosters[0].waiting.empty());
}

TEST_F(VerifyTest, AVouchFromAVoucherNotStandingIntroducesNobody) {
  found_with_a();
  known[B] = {device_id(kB)};
  RosterRecords delta;
  delta.insert_member(testing::member(S, kS, 10));
  delta.insert_vouch(testing::vouch(B, S, kB, 10));  // B is a friend but no member
  // The result is not checked, because the point is what becomes of S. B's vouch is properly
  // signed by B's own device, so what it lacks is B's standing in the group.
  verify(std::move(delta));
  EXPECT_FALSE(held().members.contains(S));
  EXPECT_FALSE(is_standing(held(), S));
}

TEST_F(VerifyTest, AVouchIntroducesNoNewDeviceOfAPartyWeKnow) {
  found_with_a();
  RosterRecords batch;
  // For an unknown party, a member record and a vouch in one batch would introduce the device, as
  // in the join delta. A already has a known device, so the record naming another one waits and
  // the held record keeps its time of 2.
  batch.insert_member(testing::member(A, kA2, 30, "new device"));
  batch.insert_vouch(testing::vouch(F, A, kF, 30));
  EXPECT_TRUE(verify(std::move(batch)));  // the vouch
  // Still the record from found_with_a(), stamped 2, and not the one stamped 30.
  EXPECT_EQ(held().members.at(A).m_osc, 2);
  EXPECT_EQ(rosters[0].waiting.size(), 1u);
}

TEST_F(VerifyTest, OurJoinSnapshotIsTakenWhole) {
  RosterRecords snapshot;
  snapshot.genesis = testing::genesis(kGroup, S, kS, 1);
  snapshot.insert_member(testing::member(S, kS, 1));
  // S is unknown to the fixture and founded this group. Its records count because the call names
  // it as the sponsor of a join snapshot. The genesis must be set before this vouch, or the set
  // would not accept S vouching for itself.
  snapshot.insert_vouch(testing::vouch(S, S, kS, 1));
  snapshot.insert_member(testing::member(A, kA, 2));
  snapshot.insert_vouch(testing::vouch(S, A, kS, 2));
  EXPECT_TRUE(verify(std::move(snapshot), BatchSource::join_snapshot, S));
  EXPECT_EQ(chain_ids_matching(held()), (std::vector<Id32>{S, A}));
}

// The sponsor S names a member C we know nothing of (device 0xC1): C's own
// records count, but a bundle or a leave for C under a key C's member record
// does not name waits aside, whoever made it.
TEST_F(VerifyTest, ASponsorCannotPlantADeviceOrALeaveForAnotherMember) {
  const Id32 C = filled(0xC0);
  constexpr std::uint8_t kC = 0xC1, kPlanted = 0x53;
  RosterRecords snapshot;
  snapshot.genesis = testing::genesis(kGroup, S, kS, 1);
  snapshot.insert_member(testing::member(S, kS, 1));
  snapshot.insert_vouch(testing::vouch(S, S, kS, 1));
  snapshot.insert_member(testing::member(C, kC, 2));
  snapshot.insert_vouch(testing::vouch(S, C, kS, 2));
  // This device signed C's member record, and S vouches for C, so the bundle is taken although
  // nothing about C was known before.
  snapshot.insert_bundle(testing::bundle(C, kC, 3));
  snapshot.insert_bundle(testing::bundle(C, kPlanted, 3));
  snapshot.insert_bundle(testing::bundle(S, kS2, 3));  // the sponsor's own second device is its to give
  snapshot.insert_leave(testing::leave(C, kPlanted, 4));
  EXPECT_TRUE(verify(std::move(snapshot), BatchSource::join_snapshot, S));
  EXPECT_TRUE(held().bundles.contains({C, device_id(kC)}));
  EXPECT_FALSE(held().bundles.contains({C, device_id(kPlanted)})) << "C was given a device it never named";
  EXPECT_TRUE(held().bundles.contains({S, device_id(kS2)}));
  EXPECT_TRUE(held().leaves.empty()) << "C was made to leave";
  EXPECT_TRUE(is_standing(held(), C));
  // The two left waiting are the planted bundle and the planted leave; both are signed by 0x53,
  // which C's member record does not name.
  EXPECT_EQ(rosters[0].waiting.size(), 2u);
  // C's own leave, signed by the device its member record names, counts.
  RosterRecords later;
  // An ordinary peer batch, without a sponsor. The device proved through the snapshot stays
  // proved, and a leave at 5, after the vouch at 2, ends C's standing.
  later.insert_leave(testing::leave(C, kC, 5));
  EXPECT_TRUE(verify(std::move(later)));
  EXPECT_FALSE(is_standing(held(), C));
}

TEST_F(VerifyTest, ARecordFromANewDeviceWaitsUntilTheFoldShowsIt) {
  found_with_a();
  RosterRecords batch;
  batch.insert_member(testing::member(A, kA2, 20, "from the new device"));
  EXPECT_FALSE(verify(std::move(batch)));
  EXPECT_EQ(held().members.at(A).m_osc, 2);
  ASSERT_EQ(rosters[0].waiting.size(), 1u);
  // The fold has to contain the device already held for A before its new devices are believed;
  // otherwise it could describe somebody else's set of devices.
  folds[A] = {device_id(kA2)};  // a fold without the held device proves nothing
  EXPECT_FALSE(recheck_waiting_records(rosters, 0, trust(), [this] { return now_ticks; }));
  folds[A] = {device_id(kA), device_id(kA2)};
  // No new batch is needed: the recheck goes through the waiting list with the current answers and
  // returns true once something was taken.
  EXPECT_TRUE(recheck_waiting_records(rosters, 0, trust(), [this] { return now_ticks; }));
  EXPECT_EQ(held().members.at(A).m_name, "from the new device");
  EXPECT_TRUE(rosters[0].waiting.empty());
}

TEST_F(VerifyTest, AtMost256RecordsWaitOldestDropped) {
  found_with_a();
  for (int i = 0; i < 300; ++i) {
    RosterRecords batch;
    // Signed by a device that belongs to nobody known, so each leave waits. The differing times
    // make them 300 separate records for one party.
    batch.insert_leave(testing::leave(A, kS, 100 + i));
    verify(std::move(batch));
  }
  ASSERT_EQ(rosters[0].waiting.size(), kMaxWaitingRecords);
  // The times run from 100 to 399. Keeping 256 of 300 drops the first 44, so the front of the list
  // is stamped 100 + 44 = 144.
  EXPECT_EQ(std::get<LeaveRecord>(rosters[0].waiting.front()).l_osc, 100 + 300 - 256);
}

// The fault: equal times kept whatever came first.
TEST_F(VerifyTest, ConflictingRecordsInBothOrdersGiveEqualRosters) {
  found_with_a();
  // Copies the whole roster, waiting list included, so that the second order starts from exactly
  // the same state as the first.
  const std::vector<MoleculeRoster> start = rosters;
  const VouchRecord vouch = testing::vouch(A, F, kA, 30), withdrawal = testing::vouch(A, F, kA, 30, true);
  const MemberRecord one = testing::member(A, kA, 30, "one"), two = testing::member(A, kA, 30, "two");
  auto batch = [](const VouchRecord& v, const MemberRecord& m) {
    RosterRecords r;
    r.insert_vouch(v);
    r.insert_member(m);
    return r;
  };
  // These results are not checked: at equal times the larger signature wins, so which call changes
  // anything depends on the signature bytes. Just the final sets have to agree.
  verify(batch(vouch, one));
  verify(batch(withdrawal, two));
  const RosterRecords first = held();
  rosters = start;
  verify(batch(withdrawal, two));
  verify(batch(vouch, one));
  EXPECT_EQ(held(), first);
}

TEST_F(VerifyTest, AHeldGenesisStays) {
  found_with_a();
  const GenesisRecord held_genesis = *held().genesis;
  RosterRecords batch;
  // Properly signed by the same founder and newer (99 against 1), yet refused: the newest-wins
  // rule of the other kinds does not apply to a genesis.
  batch.genesis = testing::genesis(kGroup, F, kF, 99, "another");
  EXPECT_FALSE(verify(std::move(batch)));
  EXPECT_EQ(*held().genesis, held_genesis);
}

}  // namespace
}  // namespace qorvat::groups::record_verify_cases
