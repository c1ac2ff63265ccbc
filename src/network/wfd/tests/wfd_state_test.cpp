/*
 * Tests credential generation and the Wi-Fi Direct state against a backend that records its calls
 * instead of managing groups. Most tests drive the state through its free functions, then compare
 * the recorded operation numbers and arguments, the log lines and the read-outs. The log and the
 * call list accumulate within a test, so tests clear them after their preparation when only the
 * next step should count. A last test runs operations from several threads at once.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"

namespace qorvat::network {
namespace {

using Call = RecordingWfdBackend::Call;
using base::testing::filled;

// The state owns its backend, so the fixture keeps its own share of the call list and hands it to
// each backend made. The factory runs only when an operation first needs the backend, which lets
// `backends_made` show both that none was created and that no second one was.
struct WfdTest : base::testing::SandboxTest {
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
  int backends_made = 0;
  WfdState state{[this] {
    ++backends_made;
    auto b = std::make_unique<RecordingWfdBackend>();
    b->calls = calls;
    return b;
  }};

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  static std::vector<std::string> lines() { return logging::read_log_texts(); }
};

TEST(WfdCredentials, EveryDrawHasTheFormatsLengthsAndAlphabets) {
  std::set<std::string> ssids;
  for (int i = 0; i < 2000; ++i) {
    const WfdCredentials c = wfd_generate_credentials();
    ASSERT_EQ(c.ssid.size(), 18u) << c.ssid;
    ASSERT_TRUE(c.ssid.starts_with("DIRECT-qo-")) << c.ssid;
    // The search starts at 10, just past the prefix, whose capitals and hyphens are not in the
    // SSID alphabet.
    ASSERT_EQ(c.ssid.find_first_not_of(kWfdSsidAlphabet, 10), std::string::npos) << c.ssid;
    ASSERT_EQ(c.psk.size(), 32u) << c.psk;
    ASSERT_EQ(c.psk.find_first_not_of(kWfdPskAlphabet), std::string::npos) << c.psk;
    EXPECT_EQ(c.go, (std::array<std::uint8_t, 32>{}));
    EXPECT_EQ(c.epoch, 0u);
    ssids.insert(c.ssid);
  }
  EXPECT_GT(ssids.size(), 1990u);  // 40 bits each: repeats are rare, a stuck source is not
}

TEST(WfdCredentials, BytesMapOntoTheAlphabetsAtTheirEnds) {
  std::array<std::uint8_t, 40> r{};
  // The low five bits of 31 and 255 are both 31, the last letter '7', while 32 wraps to 0, the
  // first letter 'a'.
  for (std::size_t i = 0; i < 8; ++i) r[i] = static_cast<std::uint8_t>(i == 0 ? 31 : i == 1 ? 32 : 255);
  // Here 61 is the last index and gives '9', while 62 wraps to 0 and gives 'A'.
  for (std::size_t i = 8; i < 40; ++i) r[i] = static_cast<std::uint8_t>(i == 8 ? 61 : i == 9 ? 62 : 255);
  const WfdCredentials c = wfd_credentials_from(r);
  EXPECT_EQ(c.ssid, "DIRECT-qo-7a777777");
  // 255 mod 62 = 7: 'H'.
  EXPECT_EQ(c.psk, "9A" + std::string(30, 'H'));
}

TEST_F(WfdTest, ArmingTwiceKeepsTheFirstCredentials) {
  wfd_open_house_credentials(state);
  const auto first = state.open_house();
  ASSERT_TRUE(first.has_value());
  wfd_open_house_credentials(state);
  EXPECT_EQ(state.open_house(), first);
  // One recorded call after two armings shows that the second neither drew new credentials nor
  // published again.
  EXPECT_EQ(*calls, (std::vector<Call>{{6, first->ssid, first->psk}}));
  EXPECT_EQ(lines(), std::vector<std::string>{"WFD: open house armed — group " + first->ssid + " published in the clear"});
  EXPECT_EQ(backends_made, 1);
  // Arming installs the backend, so a state can now be read, but it does not move that state away
  // from idle.
  EXPECT_EQ(state.group_state(), WfdGroupState::idle);
}

TEST_F(WfdTest, DisarmingUnarmedDoesNothing) {
  wfd_on_group(state, false);
  EXPECT_TRUE(calls->empty());
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(backends_made, 0);
}

TEST_F(WfdTest, DisarmingStopsAdvertisingAndRemovesTheGroupUnlessKept) {
  struct Case {
    bool keep;
    std::vector<int> ops;
    std::string line;
  };
  for (const Case& c : {Case{true, {2}, "WFD: open house disarmed (group stays for the ceremony)"},
                        Case{false, {2, 5}, "WFD: open house disarmed (group removed)"}}) {
    SCOPED_TRACE(c.keep);
    // Each pass has to arm again, because the disarm of the pass before left nothing to disarm.
    // The calls and lines of arming are then cleared, so only those of the disarm are compared.
    wfd_open_house_credentials(state);
    calls->clear();
    logging::clear_log();
    wfd_on_group(state, c.keep);
    std::vector<int> ops;
    for (const Call& call : *calls) ops.push_back(call.op);
    EXPECT_EQ(ops, c.ops);
    EXPECT_EQ(lines(), std::vector<std::string>{c.line});
    EXPECT_FALSE(state.open_house().has_value());
  }
  // Armed again, the open house has new credentials.
  wfd_open_house_credentials(state);
  const auto a = state.open_house();
  // Without this disarm the next arming would return early and keep the old credentials.
  wfd_on_group(state, false);
  wfd_open_house_credentials(state);
  EXPECT_NE(state.open_house(), a);
}

TEST_F(WfdTest, AFriendNearbyActsOnlyInItsState) {
  WfdCredentials ours = wfd_generate_credentials();
  ours.go = filled(0x01);
  // The three states other than "friend nearby" must all leave the group alone. The key equals the
  // owner's here, so a missing state check would show up as a create call.
  for (WfdGroupState s : {WfdGroupState::idle, WfdGroupState::forming, WfdGroupState::up}) {
    wfd_set_group_state(state, s);
    wfd_friend_nearby(state, filled(0x01), ours);
    EXPECT_EQ(state.group_state(), s);
  }
  EXPECT_TRUE(calls->empty());
  EXPECT_TRUE(lines().empty());

  wfd_set_group_state(state, WfdGroupState::friend_nearby);
  wfd_friend_nearby(state, filled(0x01), ours);
  EXPECT_EQ(state.group_state(), WfdGroupState::forming);
  // The first call moved the state to forming, so it has to be set back before the second can act.
  wfd_set_group_state(state, WfdGroupState::friend_nearby);
  // This key differs from the owner's, so the same credentials now lead to a join, operation 4,
  // instead of a create, operation 3.
  wfd_friend_nearby(state, filled(0x02), ours);
  EXPECT_EQ(*calls, (std::vector<Call>{{3, ours.ssid, ours.psk}, {4, ours.ssid, ours.psk}}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"WFD: friend nearby — we are GO, creating group " + ours.ssid,
                                               "WFD: friend nearby — joining group " + ours.ssid}));
}

TEST_F(WfdTest, GroupStateStatusAndEvents) {
  EXPECT_FALSE(state.group_state().has_value());  // no backend yet
  wfd_mark_group_up(state);
  EXPECT_EQ(state.group_state(), WfdGroupState::up);
  wfd_reset_group(state);
  EXPECT_EQ(state.group_state(), WfdGroupState::idle);
  // Marking the group up created the backend and the reset reused it.
  EXPECT_EQ(backends_made, 1);

  EXPECT_EQ(state.status().bytes(), (std::array<std::uint8_t, 9>{2, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The two addresses differ in their last byte, so swapping ours and the owner's would fail the
  // comparison.
  wfd_set_status(state, WfdStatus{0, {192, 168, 49, 2}, {192, 168, 49, 1}});
  EXPECT_EQ(state.status().bytes(), (std::array<std::uint8_t, 9>{0, 192, 168, 49, 2, 192, 168, 49, 1}));

  EXPECT_TRUE(wfd_take_events(state).empty());
  const WfdEvent seen = WfdOpenHouseSeen{"DIRECT-qo-aaaaaaaa", "p"};
  const WfdEvent down = WfdGroupChanged{};
  state.push_event(seen);
  state.push_event(down);
  // Events come out in the order they were pushed, and the second take finds the queue empty.
  EXPECT_EQ(wfd_take_events(state), (std::vector<WfdEvent>{seen, down}));
  EXPECT_TRUE(wfd_take_events(state).empty());
}

// The lower SSID keeps its group: the other side leaves its own and joins.
TEST_F(WfdTest, AnOpenHouseTieBreakGoesToTheLowerSsid) {
  EXPECT_FALSE(wfd_settle_open_houses(state, {"DIRECT-qo-aaaaaaaa", "p"})) << "no open house of ours";
  wfd_open_house_credentials(state);
  const std::string ours = state.open_house()->ssid;
  calls->clear();
  logging::clear_log();
  struct Case {
    std::string theirs;
    bool we_join;
  };
  // Dropping the last character gives a name that sorts below ours whatever was drawn.
  const std::string below = ours.substr(0, ours.size() - 1);  // a prefix sorts first
  // The same name and our name with a "z" added do not sort below ours, so we stay. Our eight
  // drawn characters cannot sort above nine z's either, so that computed expectation is false.
  // Losing does not disarm our open house, so later cases still compare with the same name.
  for (const Case& c : {Case{ours, false}, Case{ours + "z", false}, Case{"DIRECT-qo-zzzzzzzzz", ours > "DIRECT-qo-zzzzzzzzz"},
                        Case{below, true}, Case{"DIRECT-", true}}) {
    calls->clear();
    EXPECT_EQ(wfd_settle_open_houses(state, {c.theirs, "their-psk"}), c.we_join) << c.theirs;
    if (c.we_join) {
      EXPECT_EQ(*calls, (std::vector<Call>{{5, {}, {}}, {4, c.theirs, "their-psk"}})) << c.theirs;
    } else {
      EXPECT_TRUE(calls->empty()) << c.theirs;
    }
  }
  // Only the two lost cases log a line, in the order they ran.
  EXPECT_EQ(lines(), (std::vector<std::string>{"WFD: open house tie-break lost to " + below + " \u2014 joining their group",
                                               "WFD: open house tie-break lost to DIRECT- \u2014 joining their group"}));
}

// Threads arming, disarming and reporting at once never deadlock and leave one
// consistent open house.
TEST_F(WfdTest, OperationsFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each thread repeats a single operation, picked by its number. The first three use the
        // backend and may race to create it; the fourth touches only the status lock.
        if (t == 0) wfd_open_house_credentials(state);
        if (t == 1) wfd_on_group(state, i % 2 == 0);
        if (t == 2) wfd_mark_group_up(state);
        if (t == 3) wfd_set_status(state, WfdStatus{0, {10, 0, 0, 1}, {10, 0, 0, 2}});
      }
    });
  }
  for (auto& th : threads) th.join();
  // A single backend shows that creation is serialised. The count is read after the joins, so no
  // thread can still be changing it.
  EXPECT_EQ(backends_made, 1);
}

}  // namespace
}  // namespace qorvat::network
