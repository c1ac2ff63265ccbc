// The write phase and the pass loop over a scripted vault: what is applied,
// committed, grown, rescued and reaped, and what every writer hears.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "base/testing/bytes.hpp"
#include "log_capture.hpp"
#include "yelb/storage_thread.hpp"

namespace yelb {
namespace {

using base::testing::filled;

using belmistrad::PutOutcome;
using belmistrad::VaultError;
using namespace std::chrono_literals;

// A vault with a committed and a pending map; planned errors strike in order.
class ScriptedVault final : public PassVault {
 public:
  std::map<EntryKey, base::Bytes> committed, pending;
  VaultStats geometry{1, 4096, 100, 0, 0, 0, 4096};
  bool head = true;
  bool is_degraded = false;
  std::deque<VaultError> commit_errors, reap_errors, rescue_errors;
  // Puts (counted from 1) that report a reset: the pending map falls back.
  std::vector<int> reset_on_put;
  int puts = 0, commits = 0, grows = 0, reaps = 0, rescues = 0, discards = 0, reserves = 0;
  std::uint64_t reserved = 0;  // blocks the last reserve asked for
  base::ManualClock* clock = nullptr;
  std::chrono::milliseconds commit_takes{0};

  VaultResult<std::optional<base::Bytes>> lookup(const EntryKey& k) override {
    calls->push_back("lookup");
    auto it = pending.find(k);
    if (it == pending.end()) return std::optional<base::Bytes>();
    return std::optional(it->second);
  }
  VaultResult<bool> value_matches(const EntryKey& k, base::ByteView v) override {
    auto it = committed.find(k);
    return it != committed.end() && pending.count(k) && pending[k] == it->second &&
           base::Bytes(v.begin(), v.end()) == it->second;
  }
  VaultResult<PutOutcome> put(const EntryKey& k, base::ByteView v, std::int64_t) override {
    ++puts;
    const bool reset = std::find(reset_on_put.begin(), reset_on_put.end(), puts) != reset_on_put.end();
    if (reset) pending = committed;
    pending[k] = base::Bytes(v.begin(), v.end());
    return reset ? PutOutcome::stored_after_reset : PutOutcome::stored;
  }
  VaultResult<bool> remove(const EntryKey& k) override { return pending.erase(k) > 0; }
  VaultResult<void> commit(std::int64_t) override {
    if (clock) clock->advance(commit_takes);
    if (!commit_errors.empty()) {
      auto e = commit_errors.front();
      commit_errors.pop_front();
      return std::unexpected(e);
    }
    ++commits;
    committed = pending;
    return {};
  }
  VaultResult<void> grow(std::uint64_t n, std::int64_t) override {
    ++grows;
    geometry.tract_len = n;
    pending = committed;
    return {};
  }
  VaultResult<void> rescue(std::int64_t) override {
    ++rescues;
    if (!rescue_errors.empty()) {
      auto e = rescue_errors.front();
      rescue_errors.pop_front();
      return std::unexpected(e);
    }
    return {};
  }
  VaultResult<void> reserve(std::uint64_t blocks, std::int64_t) override {
    ++reserves;
    reserved = blocks;
    return {};
  }
  std::function<void()> on_reap;
  std::uint64_t reap_asked = 0;  // positions the last reap asked for
  std::uint64_t reap_kept = 0;   // blocks it was to leave free
  VaultResult<void> reap_pending(std::uint64_t positions, std::uint64_t keep) override {
    ++reaps;
    reap_asked = positions;
    reap_kept = keep;
    if (on_reap) on_reap();
    if (!reap_errors.empty()) {
      auto e = reap_errors.front();
      reap_errors.pop_front();
      return std::unexpected(e);
    }
    return {};
  }
  VaultResult<void> discard_pending() override {
    ++discards;
    pending = committed;
    return {};
  }
  bool has_head() override { return head; }
  bool degraded() override { return is_degraded; }
  VaultStats stats() override { return geometry; }
  // Steps of the mirror check, answered in turn (with none left: done); the
  // mailbox sender held here goes with the last one, which ends the thread.
  std::deque<belmistrad::MirrorCheckStep> checks;
  std::optional<Mailbox> close_after_checks;
  int check_calls = 0;
  // Steps of settling the open, answered in turn (true: done; an error ends
  // the thread as the last mirror check does); each may first queue a request.
  std::deque<VaultResult<bool>> settles;
  std::function<void(Mailbox&)> during_settle;
  // What was called, in order (kept by the test: the vault goes with the thread).
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  // The budget of every settling step, in order.
  std::shared_ptr<std::vector<std::uint64_t>> budgets = std::make_shared<std::vector<std::uint64_t>>();
  VaultResult<bool> settle(std::uint64_t budget, std::int64_t) override {
    calls->push_back("settle");
    budgets->push_back(budget);
    if (during_settle && close_after_checks) {
      during_settle(*close_after_checks);
      during_settle = nullptr;
    }
    if (settles.empty()) return true;
    auto step = settles.front();
    settles.pop_front();
    if (!step) close_after_checks.reset();
    return step;
  }
  // Steps of rebuilding a file, answered in turn (none: nothing to rebuild,
  // not recorded); each may first queue a request.
  std::deque<VaultResult<bool>> restores;
  std::function<void(Mailbox&)> during_restore;
  VaultResult<bool> restore(std::uint64_t, std::int64_t) override {
    if (restores.empty()) return true;
    calls->push_back("restore");
    if (during_restore && close_after_checks) {
      during_restore(*close_after_checks);
      during_restore = nullptr;
    }
    auto step = restores.front();
    restores.pop_front();
    return step;
  }
  VaultResult<belmistrad::MirrorCheckStep> check_mirror(std::uint64_t) override {
    calls->push_back("check");
    ++check_calls;
    belmistrad::MirrorCheckStep step{0, 0, 0, true};
    if (!checks.empty()) {
      step = checks.front();
      checks.pop_front();
    }
    if (step.done) close_after_checks.reset();
    return step;
  }
};

std::vector<VaultWrite> writes_of(std::initializer_list<std::pair<std::uint8_t, int>> list) {
  std::vector<VaultWrite> out;
  for (auto [k, v] : list) {
    VaultWrite w{filled(k), std::nullopt};
    if (v >= 0) w.value = base::Bytes(static_cast<std::size_t>(v), static_cast<std::uint8_t>(k));
    out.push_back(w);
  }
  return out;
}

class WritePhaseTest : public ::testing::Test {
 protected:
  testing::LogCapture log;
  base::ManualClock clock;
  ScriptedVault v;
};

TEST_F(WritePhaseTest, OneCommitForAPassAndTheGroupLine) {
  auto r = run_write_phase(v, writes_of({{1, 10}, {2, 20}, {3, -1}}), clock);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(v.commits, 1);
  EXPECT_EQ(v.committed.size(), 2u);
  EXPECT_EQ(log.count_starting("yelb: group commit \xE2\x80\x94 3 op(s), 30 bytes in 0ms"), 1u);
}

TEST_F(WritePhaseTest, NothingChangedCommitsNothingButStillLogsTheGroup) {
  v.committed[filled(1)] = base::Bytes(10, 1);
  v.pending = v.committed;
  ASSERT_TRUE(run_write_phase(v, writes_of({{1, 10}, {1, 10}, {9, -1}}), clock));
  EXPECT_EQ(v.commits, 0);
  EXPECT_EQ(log.count_starting("yelb: group commit \xE2\x80\x94 3 op(s)"), 1u);
  // A single write never logs the group line.
  ASSERT_TRUE(run_write_phase(v, writes_of({{1, 10}}), clock));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(WritePhaseTest, SlowLineOnlyPastTwoHundredMilliseconds) {
  v.clock = &clock;
  v.commit_takes = 200ms;
  ASSERT_TRUE(run_write_phase(v, writes_of({{1, 4}}), clock));
  EXPECT_TRUE(log.lines().empty());
  v.commit_takes = 201ms;
  ASSERT_TRUE(run_write_phase(v, writes_of({{2, 4}}), clock));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "yelb: SLOW commit \xE2\x80\x94 1 op(s), 4 bytes in 201ms (every vault caller blocked "
            "behind it)");
}

TEST_F(WritePhaseTest, PreSizingGrowsByDoublingBeforeAnythingIsApplied) {
  struct Case {
    std::uint64_t live;
    std::uint64_t expect_len;
  } cases[] = {{900, 2048}, {800, 1024}};
  for (const auto& c : cases) {
    ScriptedVault fresh;
    fresh.geometry.tract_len = 1024;
    fresh.geometry.live = c.live;
    testing::LogCapture local;
    std::vector<VaultWrite> big{VaultWrite{filled(1), base::Bytes(300000, 7)}};
    ASSERT_TRUE(run_write_phase(fresh, big, clock));
    EXPECT_EQ(fresh.geometry.tract_len, c.expect_len);
    EXPECT_EQ(local.count_starting("yelb: pre-sizing tract for a 300000-byte batch \xE2\x80\x94 "
                                   "growing 1024 -> 2048 blocks"),
              c.expect_len == 2048 ? 1u : 0u);
    EXPECT_EQ(fresh.commits, 1);
  }
}

// Room for the batch is made before it is applied; a tract still full after
// a rescue grows once, and a second failure ends the phase instead of growing
// the files again.
TEST_F(WritePhaseTest, OneGrowthThenTheLoopIsExhausted) {
  for (int i = 0; i < 100; ++i) v.commit_errors.push_back(VaultError::tract_full());
  auto r = run_write_phase(v, writes_of({{1, 8}, {2, 5000}, {3, -1}}), clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "vault grow loop exhausted \xE2\x80\x94 growth is not sticking (batch)");
  EXPECT_EQ(log.count_starting("yelb: tract full of live data"), 1u);
  EXPECT_EQ(v.grows, 1);
  EXPECT_EQ(v.rescues, 2);  // one per attempt, after its refused commit
  // Leaf 1, leaf and two furrows of 2, two nodes per write and sixteen more.
  EXPECT_EQ(v.reserved, 1u + 3u + 3u * 2u + 16u);
}

// A reap within the pass that fails leaves the pass's writes as they were:
// they are committed, and the failure is only logged.
TEST_F(WritePhaseTest, AFailedReapWithinThePassStillCommitsItsWrites) {
  v.geometry = {1, 1000, 900, 0, 600, 600, 4096};  // dead 300 of 1000, 100 ahead: reap
  v.reap_errors.push_back(VaultError::io("disk went away"));
  auto r = run_write_phase(v, writes_of({{1, 8}}), clock);
  EXPECT_TRUE(r) << r.error();
  EXPECT_EQ(v.reaps, 1);
  EXPECT_EQ(v.commits, 1);
  EXPECT_EQ(v.committed.count(filled(1)), 1u);
  EXPECT_EQ(log.count_starting("yelb: reap within the pass failed (I/O: disk went away)"), 1u);
}

// A pass reaps once less than an eighth of the tract is free ahead of the
// plow and more than a quarter of it is dead, before its one commit: four
// times the blocks it may append, an eighth of the tract at most.
TEST_F(WritePhaseTest, APassReapsOnceTheRoomAheadRunsShort) {
  struct Case {
    std::uint64_t plow, reap, live;
    int reaps;
  } cases[] = {
      {900, 0, 600, 1},      // dead 300, 100 ahead
      {900, 0, 649, 1},      // dead 251
      {900, 0, 650, 0},      // dead 250: not worth a reap
      {870, 0, 500, 0},      // dead 370, but 130 ahead
      {1875, 1000, 600, 0},  // a lap on: dead 275, but 125 ahead
      {1876, 1000, 600, 1},  // 124 ahead
  };
  for (const Case& c : cases) {
    ScriptedVault one;
    one.geometry = {1, 1000, c.plow, c.reap, c.live, c.live, 4096};
    ASSERT_TRUE(run_write_phase(one, writes_of({{1, 8}}), clock));
    EXPECT_EQ(one.reaps, c.reaps) << c.plow << " " << c.reap << " " << c.live;
    EXPECT_EQ(one.commits, 1);
    if (c.reaps != 0) {
      // Room for a pass like this one (its leaf, two nodes and sixteen more)
      // kept, and four times that reaped: less than an eighth of the tract.
      EXPECT_EQ(one.reap_kept, 1u + 2u + 16u);
      EXPECT_EQ(one.reap_asked, 4u * one.reap_kept);
    }
  }
}

TEST_F(WritePhaseTest, FenceRescuesAndAppliesThePassAgain) {
  v.commit_errors.push_back(VaultError::rollback_fence(77));
  ASSERT_TRUE(run_write_phase(v, writes_of({{1, 8}, {2, 8}}), clock));
  EXPECT_EQ(v.discards, 1);
  EXPECT_EQ(v.rescues, 1);
  EXPECT_EQ(v.committed.size(), 2u);

  ScriptedVault blank;
  blank.head = false;
  blank.commit_errors.push_back(VaultError::rollback_fence(1));
  auto r = run_write_phase(blank, writes_of({{1, 8}}), clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "corrupt: rescue on pre-genesis vault");
}

TEST_F(WritePhaseTest, APutThatResetTheIndexMakesThePassStartOver) {
  v.reset_on_put = {3};  // the third put drops the first two
  ASSERT_TRUE(run_write_phase(v, writes_of({{1, 8}, {2, 8}, {3, 8}}), clock));
  EXPECT_EQ(v.commits, 1);
  EXPECT_EQ(v.committed.size(), 3u);
}

TEST_F(WritePhaseTest, OtherErrorsReachEveryWriterAsText) {
  v.commit_errors.push_back(VaultError::io("no space"));
  auto r = run_write_phase(v, writes_of({{1, 8}}), clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), VaultError::io("no space").message());
}

// A batch is durable whole or not at all: the writes of a failed pass are not
// left for the next pass's commit.
TEST_F(WritePhaseTest, AFailedPassLeavesNothingForTheNextCommit) {
  v.commit_errors.push_back(VaultError::io("no space"));
  ASSERT_FALSE(run_write_phase(v, writes_of({{1, 8}, {2, 8}}), clock));
  ASSERT_TRUE(run_write_phase(v, writes_of({{3, 8}}), clock));
  EXPECT_EQ(v.committed.size(), 1u);
  EXPECT_TRUE(v.committed.contains(filled(3)));
}

// A pass: everything queued is served together, reads first see the vault as
// it was before the pass's writes.
TEST(VaultThread, PassReadsBeforeItsWritesAndAnswersEveryoneBeforeEnding) {
  auto owned = std::make_unique<ScriptedVault>();
  ScriptedVault& v = *owned;
  v.committed[filled(1)] = {1};
  v.pending = v.committed;
  auto [tx, rx] = base::channel<VaultRequest>();
  auto [put_tx, put_rx] = base::oneshot<WriteReply>();
  auto [get_tx, get_rx] = base::oneshot<GetReply>();
  auto [del_tx, del_rx] = base::oneshot<WriteReply>();
  auto [flag_tx, flag_rx] = base::oneshot<bool>();
  auto [gone_tx, gone_rx] = base::oneshot<GetReply>();
  ASSERT_TRUE(tx.send(PutRequest{filled(1), {2}, std::move(put_tx)}));
  ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(get_tx)}));
  ASSERT_TRUE(tx.send(DeleteRequest{filled(3), std::move(del_tx)}));
  ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(gone_tx)}));
  { auto dropped = std::move(gone_rx); }  // a caller that stopped waiting
  ASSERT_TRUE(tx.send(QueryFlagRequest{std::move(flag_tx)}));
  { auto last = std::move(tx); }
  base::ManualClock clock;
  vault_thread_main(std::move(owned), std::move(rx), clock);  // one pass, then the end

  auto got = get_rx.recv();
  ASSERT_TRUE(got && *got && **got);
  EXPECT_EQ(***got, base::Bytes{1});
  auto put = put_rx.recv();
  ASSERT_TRUE(put && *put);
  auto del = del_rx.recv();
  ASSERT_TRUE(del && *del);
  EXPECT_EQ(flag_rx.recv(), std::optional<bool>(false));
}

// The reap runs inside the pass, with its writes pending and before its one
// commit, so no commit of its own is spent on it; the writers hear after
// that commit. A pass that changes nothing reaps nothing.
TEST(VaultThread, ThePassReapsBeforeItsOneCommitAndWritersHearAfter) {
  struct Case {
    bool changes;  // the pass's write changes the vault
    bool fails;    // its commit fails
    int reaps;
  } cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 1}};
  for (const Case& c : cases) {
    auto owned = std::make_unique<ScriptedVault>();
    ScriptedVault& v = *owned;
    v.geometry = {1, 1000, 900, 0, 600, 600, 4096};  // 100 ahead: reap
    v.committed[filled(1)] = base::Bytes(8, 1);
    v.pending = v.committed;
    if (c.fails) v.commit_errors.push_back(VaultError::io("no space"));
    auto [tx, rx] = base::channel<VaultRequest>();
    auto [put_tx, put_rx] = base::oneshot<WriteReply>();
    // The vault goes with the thread: what the reap saw is kept here.
    int reaps = 0, commits_at_reap = -1;
    bool heard_before_reap = false;
    base::Bytes committed_at_reap, pending_at_reap;
    v.on_reap = [&] {
      ++reaps;
      heard_before_reap = put_rx.try_recv().has_value();
      commits_at_reap = v.commits;
      committed_at_reap = v.committed[filled(1)];
      pending_at_reap = v.pending[filled(1)];
    };
    const std::uint8_t value = c.changes ? 2 : 1;
    ASSERT_TRUE(tx.send(PutRequest{filled(1), base::Bytes(8, value), std::move(put_tx)}));
    { auto last = std::move(tx); }
    base::ManualClock clock;
    vault_thread_main(std::move(owned), std::move(rx), clock);
    EXPECT_EQ(reaps, c.reaps) << c.changes << c.fails;
    if (c.reaps != 0) {
      EXPECT_FALSE(heard_before_reap);
      EXPECT_EQ(commits_at_reap, 0);
      EXPECT_EQ(committed_at_reap, base::Bytes(8, 1));
      EXPECT_EQ(pending_at_reap, base::Bytes(8, 2));
    }
    auto reply = put_rx.recv();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->has_value(), !c.fails);
  }
}

// While the mailbox is quiet the thread checks the mirror step by step after
// serving what was queued, and logs the lap's outcome once.
TEST(VaultThread, AQuietMailboxChecksTheMirrorAndLogsTheOutcomeOnce) {
  using Step = belmistrad::MirrorCheckStep;
  struct Case {
    std::vector<Step> steps;
    bool degraded;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{{2, 1, 0, false}, {3, 0, 0, true}}, false,
       "yelb: mirror check \xE2\x80\x94 5 block(s) compared, 1 mended from the other vault file"},
      {{{4, 0, 0, true}}, false,
       "yelb: mirror check \xE2\x80\x94 4 block(s) compared, both vault files agree"},
      {{{2, 0, 0, false}, {0, 0, 1, true}}, false,
       "yelb: mirror check \xE2\x80\x94 1 block(s) whole on neither vault file: the mirror "
       "cannot be repaired there (2 compared, 0 mended)"},
      {{{1, 0, 0, true}}, true,
       "yelb: mirror check stopped \xE2\x80\x94 the mirror file failed (1 block(s) compared, 0 "
       "mended)"},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    auto owned = std::make_unique<ScriptedVault>();
    ScriptedVault& v = *owned;
    v.committed[filled(1)] = {7};
    v.pending = v.committed;
    v.is_degraded = c.degraded;
    v.checks.assign(c.steps.begin(), c.steps.end());
    auto [tx, rx] = base::channel<VaultRequest>();
    auto [get_tx, get_rx] = base::oneshot<GetReply>();
    ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(get_tx)}));
    v.close_after_checks.emplace(std::move(tx));
    base::ManualClock clock;
    vault_thread_main(std::move(owned), std::move(rx), clock,
                      MirrorCheckPace{8, std::chrono::milliseconds(0)});
    auto got = get_rx.recv();
    ASSERT_TRUE(got && *got && **got);
    EXPECT_EQ(***got, base::Bytes{7});
    EXPECT_EQ(log.count_starting("yelb: mirror check"), 1u) << c.line;
    EXPECT_EQ(log.count_starting(c.line), 1u) << c.line;
  }
}

// What an open left of the index unread is read in steps while the mailbox
// is quiet, a request that arrives meanwhile is served between two steps, and
// the mirror check starts only once the reading is done; a failed step is
// logged and neither goes on.
TEST(VaultThread, AnOpenIsSettledWhileQuietBeforeTheMirrorCheck) {
  struct Case {
    const char* what;
    std::vector<VaultResult<bool>> steps;
    std::vector<std::string> calls;
    std::size_t stopped_lines;
  };
  const std::vector<Case> cases = {
      {"settled in three steps", {false, false, true},
       {"lookup", "settle", "lookup", "settle", "settle", "check"}, 0},
      {"a step fails", {false, std::unexpected(VaultError::io("disk went away"))},
       {"lookup", "settle", "lookup", "settle"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture log;
    auto owned = std::make_unique<ScriptedVault>();
    ScriptedVault& v = *owned;
    v.committed[filled(1)] = {7};
    v.pending = v.committed;
    v.settles.assign(c.steps.begin(), c.steps.end());
    auto [tx, rx] = base::channel<VaultRequest>();
    auto [first_tx, first_rx] = base::oneshot<GetReply>();
    auto [later_tx, later_rx] = base::oneshot<GetReply>();
    ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(first_tx)}));
    v.during_settle = [&, later = std::make_shared<base::OneShotSender<GetReply>>(std::move(later_tx))](
                          Mailbox& mailbox) {
      (void)mailbox.send(GetRequest{filled(1), std::move(*later)});
    };
    v.close_after_checks.emplace(std::move(tx));
    const auto calls = v.calls;
    base::ManualClock clock;
    vault_thread_main(std::move(owned), std::move(rx), clock,
                      MirrorCheckPace{8, std::chrono::milliseconds(0)});
    EXPECT_EQ(*calls, c.calls);
    auto first = first_rx.recv();
    ASSERT_TRUE(first && *first && **first);
    auto later = later_rx.recv();
    ASSERT_TRUE(later && *later && **later);
    EXPECT_EQ(log.count_starting("yelb: reading the index after the open stopped"),
              c.stopped_lines);
  }
}

// A file the open found lost is rebuilt while quiet, after the index is read
// and before the mirror check; a request that comes meanwhile is served
// between two steps, and a step that fails ends the rebuild with one line.
TEST(VaultThread, ALostFileIsRebuiltBetweenRequestsBeforeTheMirrorCheck) {
  struct Case {
    const char* what;
    std::vector<VaultResult<bool>> steps;
    std::vector<std::string> calls;
    std::size_t stopped_lines;
  };
  const std::vector<Case> cases = {
      {"rebuilt in three steps", {false, false, true},
       {"lookup", "settle", "restore", "lookup", "restore", "restore", "check"}, 0},
      {"a step fails", {false, std::unexpected(VaultError::io("disk went away"))},
       {"lookup", "settle", "restore", "lookup", "restore", "check"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LogCapture log;
    auto owned = std::make_unique<ScriptedVault>();
    ScriptedVault& v = *owned;
    v.committed[filled(1)] = {7};
    v.pending = v.committed;
    v.restores.assign(c.steps.begin(), c.steps.end());
    auto [tx, rx] = base::channel<VaultRequest>();
    auto [first_tx, first_rx] = base::oneshot<GetReply>();
    auto [later_tx, later_rx] = base::oneshot<GetReply>();
    ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(first_tx)}));
    v.during_restore = [later = std::make_shared<base::OneShotSender<GetReply>>(std::move(later_tx))](
                           Mailbox& mailbox) {
      (void)mailbox.send(GetRequest{filled(1), std::move(*later)});
    };
    v.close_after_checks.emplace(std::move(tx));
    const auto calls = v.calls;
    base::ManualClock clock;
    vault_thread_main(std::move(owned), std::move(rx), clock,
                      MirrorCheckPace{8, std::chrono::milliseconds(0)});
    EXPECT_EQ(*calls, c.calls);
    auto later = later_rx.recv();
    ASSERT_TRUE(later && *later && **later);
    EXPECT_EQ(log.count_starting("yelb: rebuilding a vault file stopped ("),
              c.stopped_lines);
  }
}

// Right after a request was served the steps of settling are small, so the
// requests that follow wait little behind them; each quiet step doubles the
// next, up to the idle step's budget.
TEST(VaultThread, SettlingStepsAreSmallRightAfterARequest) {
  struct Case {
    const char* what;
    bool request_in_first_step;
    std::vector<std::uint64_t> budgets;
  };
  const Case cases[] = {
      {"quiet after the first request", false, {1, 2, 4, 8, 16, 32, 64, 128, 128}},
      {"a request during the first step", true, {1, 1, 2, 4, 8, 16, 32, 64, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<ScriptedVault>();
    ScriptedVault& v = *owned;
    v.committed[filled(1)] = {7};
    v.pending = v.committed;
    v.settles.assign({false, false, false, false, false, false, false, false, true});
    auto [tx, rx] = base::channel<VaultRequest>();
    auto [first_tx, first_rx] = base::oneshot<GetReply>();
    auto [later_tx, later_rx] = base::oneshot<GetReply>();
    ASSERT_TRUE(tx.send(GetRequest{filled(1), std::move(first_tx)}));
    auto later = std::make_shared<base::OneShotSender<GetReply>>(std::move(later_tx));
    if (c.request_in_first_step) {
      v.during_settle = [later](Mailbox& mailbox) {
        (void)mailbox.send(GetRequest{filled(1), std::move(*later)});
      };
    }
    v.close_after_checks.emplace(std::move(tx));
    const auto budgets = v.budgets;
    base::ManualClock clock;
    vault_thread_main(std::move(owned), std::move(rx), clock,
                      MirrorCheckPace{8, std::chrono::milliseconds(0)});
    EXPECT_EQ(*budgets, c.budgets);
    auto first = first_rx.recv();
    ASSERT_TRUE(first && *first && **first);
  }
}

TEST(StorageEvents, EachEventHasItsLine) {
  testing::LogCapture log;
  log_storage_event(belmistrad::StorageEvent::live_lap_averted(42));
  log_storage_event(belmistrad::StorageEvent::mirror_degraded());
  log_storage_event(belmistrad::StorageEvent::restoring(belmistrad::VaultFile::primary, 3, 9));
  log_storage_event(belmistrad::StorageEvent::primary_dropped("injected"));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("yelb: LIVE-LAP AVERTED at lba 42 \xE2\x80\x94"));
  EXPECT_EQ(lines[1], "yelb: mirror degraded \xE2\x80\x94 secondary dropped for the session, running unmirrored");
  EXPECT_EQ(lines[2],
            "yelb: rebuilding the primary vault file from the mirror file \xE2\x80\x94 3 of 9 "
            "blocks copied");
  EXPECT_TRUE(lines[3].starts_with("yelb: the primary vault file failed (injected) \xE2\x80\x94 "
                                   "running from the mirror file alone"));
}

TEST(StorageEvents, RepairsAndAMirrorBehindAreOneLineEach) {
  testing::LogCapture log;
  belmistrad::RepairCounts counts;
  counts.leaves = 2;
  counts.furrows = 1;
  auto tally = std::make_shared<RepairTally>();
  LogEventSink sink(tally);
  sink.on_event(belmistrad::StorageEvent::repaired(belmistrad::VaultFile::secondary, counts));
  sink.on_event(belmistrad::StorageEvent::mirror_behind(3));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "yelb: 3 block(s) of the mirror vault file found damaged and written again from the "
            "primary (2 value leaves, 1 furrow) \xE2\x80\x94 a count that grows from open to open "
            "means that file keeps failing");
  EXPECT_EQ(lines[1],
            "yelb: a write to the mirror file failed \xE2\x80\x94 3 block(s) marked to be copied "
            "again from the primary; mirroring goes on");
  EXPECT_EQ(tally->of(belmistrad::VaultFile::secondary), counts);
  EXPECT_EQ(tally->of(belmistrad::VaultFile::primary), belmistrad::RepairCounts{});
}

// A file lost in the session leaves the other serving alone, and the tally
// kept for the vault's health names the one that serves.
TEST(StorageEvents, AFileLostInTheSessionNamesTheOneThatServes) {
  struct Case {
    belmistrad::StorageEvent event;
    belmistrad::VaultFile serving;
  };
  const Case cases[] = {
      {belmistrad::StorageEvent::primary_dropped("injected"), belmistrad::VaultFile::secondary},
      {belmistrad::StorageEvent::mirror_degraded(), belmistrad::VaultFile::primary},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    auto tally = std::make_shared<RepairTally>();
    LogEventSink sink(tally);
    sink.on_event(belmistrad::StorageEvent::mirror_behind(1));
    EXPECT_EQ(tally->alone(), std::nullopt);
    sink.on_event(c.event);
    EXPECT_EQ(tally->alone(), c.serving);
    EXPECT_EQ(log.lines().size(), 2u);
  }
}

}  // namespace
}  // namespace yelb
