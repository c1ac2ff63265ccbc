// The join worker against the in-process discovery service and its join desk,
// on a manual clock: the busy check, the first post, the bound end with and
// without the fleet key, the 210 s re-posts and the 900 s end, the wrong
// fleet, notices, a cancel, and the listener told to close at every end.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "oxq/handle_hash.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "qorvat/app/fleet/join_worker.hpp"
#include "qxd/value.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fleet_key_jobs.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/pair.hpp"
#include "zove/words.hpp"
#include "zemk/testing/fake_join_desk.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::app::sync {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using zemk::WakeWait;
using zemk::testing::FakeZemkService;

// Flushes first, so that lines still buffered are found too. The matches keep the order in which
// the log returns them.
std::vector<std::string> log_lines_starting(std::string_view prefix) {
  logging::flush_log();
  std::vector<std::string> out;
  for (auto& t : logging::read_log_texts()) {
    if (t.starts_with(prefix)) out.push_back(t);
  }
  return out;
}

// The worker runs on the test's own thread: request() builds its input, run() calls it and returns
// when it has ended, and the test then reads events, listener and the log. Time is the manual
// clock's, so a join of 900 s takes no real wait. A test that needs a second fleet on the same
// service calls fresh_fleet().
class JoinWorker : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    clock.set_wall(base::system_clock().wall_now());
    ASSERT_TRUE(zemk::establish_fleet_membership(service.endpoint(), member.ed25519(), hash, seed));
    // Stores the time of each posted request as an offset from start, which run() sets just before
    // the worker begins, so the worker's first post is at 0. Other operations are ignored.
    service.observe([this](const FakeZemkService::Served& s) {
      if (s.operation != "bindreq_put") return;
      std::lock_guard lock(mu);
      posted_at.push_back(clock.monotonic_now() - start);
    });
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The member device puts the joining device on the chain, as after the
  // user approved it there.
  void add_joiner() {
    ASSERT_TRUE(zemk::send_bind_request(service.endpoint(), joiner_keys(), seed, hash, filled(0x99)));
    const zemk::Key32 identity = zemk::bind_identity_key(seed).public_key();
    auto listed = zemk::list_bind_requests(service.endpoint(), member, hash, identity);
    ASSERT_TRUE(listed && listed->size() == 1);
    auto [tx, rx] = base::channel<zemk::FleetDeviceEvent>();
    zemk::add_fleet_device({std::move(tx), listed->front(), member, hash, service.endpoint()});
    // try_recv does not wait, so the event must already be in the channel when add_fleet_device
    // returns.
    auto added = rx.try_recv();
    ASSERT_TRUE(added && added->kind == zemk::FleetDeviceEvent::Kind::added);
  }
  // The fleet key, wrapped for the joining device too.
  zemk::FleetKey publish_fleet_key() {
    auto minted = zemk::mint_fleet_key(service.endpoint(), hash, member.ed25519(),
                                       std::vector<zemk::Key32>{member.ed25519_public_key()}, seed);
    EXPECT_TRUE(minted.has_value());
    // The grow job is given no device to wrap for, so the joining device must already be on the
    // chain: call add_joiner() first.
    zemk::grow_fanout_job(zemk::GrowJob{
        zemk::FleetJobContext{service.endpoint(), hash, member.ed25519(), seed, {}, zemk::make_in_flight_flag()},
        minted->key});
    return minted->key;
  }

  const zemk::DeviceSigner& joiner_keys() const { return *joiner; }
  // The same tag always gives the same key pair. It is static because it uses no member, and the
  // initialisers of member and joiner below call it.
  static zemk::DeviceSigner device(std::uint8_t tag) {
    return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(tag)));
  }
  // A fleet of its own under `tag`'s hash (a device founds one fleet only),
  // and a fresh joining device and cancel flag.
  void fresh_fleet(std::uint8_t tag) {
    // The offsets keep the two devices apart: tag 0x04 gives a member from 0x44 and a joiner from
    // 0x64. Tags used within one test must not be 0x20 apart, since the joiner of 0x21 and the
    // member of 0x41 would both be 0x81.
    hash = filled(tag);
    member = device(tag + 0x40);
    joiner = std::make_shared<const zemk::DeviceSigner>(device(tag + 0x60));
    cancel = std::make_shared<std::atomic<bool>>(false);
    events.clear();
    listener.reset();
    // Waits restart from zero with each fleet, but posted_at and binding are left alone, so a test
    // that reads the posts clears them itself.
    waits = 0;
    logging::clear_log();
    ASSERT_TRUE(zemk::establish_fleet_membership(service.endpoint(), member.ed25519(), hash, seed));
  }

  // Every wait times out by moving the clock, unless a wake is waiting.
  zemk::WakeWaiter manual_wait() {
    return [this](base::Receiver<zemk::NoticeWake>& wake, std::chrono::nanoseconds timeout) {
      ++waits;
      // Called before the wake is polled and given a count that starts at 1, so a notice sent or a
      // cancel set here already takes effect in this same wait.
      if (before_wait) before_wait(waits);
      auto got = wake.try_recv();
      if (got) return WakeWait::woken;
      // A closed channel is reported without moving the clock. Only a timeout lets time pass.
      if (got.error() == base::RecvError::closed) return WakeWait::closed;
      clock.advance(timeout);
      return WakeWait::timed_out;
    };
  }

  JoinRequest request(bool with_listener = true) {
    JoinRequest r;
    r.events = [this](JoinEvent e) {
      events.push_back(std::move(e));
      return true;
    };
    r.handle = handle;
    r.keys = joiner;
    // The flag is shared, not copied, so a test can cancel while the worker runs and can read the
    // flag after it has ended.
    r.cancel = cancel;
    r.handle_hash = hash;
    r.env.endpoint = service.endpoint();
    r.env.clock = &clock;
    r.env.wait = manual_wait();
    if (with_listener) {
      // Keeps the listener's state instead of opening a socket. A filled listener therefore means
      // that the worker asked for one, and the test can send notices through its wake end.
      r.env.listen = [this](network::zemk::NoticeListenerState s) { listener.emplace(std::move(s)); };
    }
    // Read when the worker asks, not when the request is built. With binding left empty the device
    // counts as carrying no identity.
    r.env.binding = [this] { return binding; };
    return r;
  }
  void run(JoinRequest r) {
    // Makes the next withdraw fail, so that it leaves the log line withdraw_reasons() reads. It is
    // set up again for each run, because one call covers one withdraw.
    service.refuse_next("bindreq_withdraw", std::string(zemk::testing::reason::not_found), "read by the test");
    // Taken right before the worker starts, so post offsets and total durations both count from
    // zero.
    start = clock.monotonic_now();
    join_fleet_worker(std::move(r));
  }

  // The reasons of the withdraws since the log was last cleared: the service
  // refuses each, so the failure line names it.
  static std::vector<std::string> withdraw_reasons() {
    std::vector<std::string> out;
    constexpr std::string_view kHead = "JOIN: request withdraw (";
    for (const std::string& line : log_lines_starting(kHead)) {
      // Cuts out the text between the brackets. In "JOIN: request withdraw (green)" the head is 24
      // characters and the closing bracket is at 29, so 5 characters are taken: "green".
      out.push_back(line.substr(kHead.size(), line.find(')') - kHead.size()));
    }
    return out;
  }
  std::vector<std::string> failures() const {
    std::vector<std::string> out;
    for (const JoinEvent& e : events) {
      if (auto* f = std::get_if<JoinFailed>(&e)) out.push_back(f->text);
    }
    return out;
  }
  // The pointer leads into events, so it holds only until events is next changed. It is null when
  // the join did not end bound.
  const JoinBound* bound() const {
    for (const JoinEvent& e : events) {
      if (auto* b = std::get_if<JoinBound>(&e)) return b;
    }
    return nullptr;
  }
  // The worker's end tells its listener to close.
  void expect_listener_told_to_close() {
    // The two fatal checks come first because the last line reads through both the optional and
    // the pointer.
    ASSERT_TRUE(listener.has_value());
    ASSERT_TRUE(listener->cancel);
    EXPECT_TRUE(listener->cancel->load()) << "the listener would keep its socket open";
  }

  base::ManualClock clock;
  FakeZemkService service;
  // Built on service, so it has to stay declared after it.
  zemk::testing::FakeJoinDesk desk{service};
  std::string handle = "harbour-lantern-seven";
  zemk::Key32 seed = oxq::handle_seed(handle);
  zemk::Key32 hash = filled(0x03);
  zemk::DeviceSigner member = device(0x51);
  std::shared_ptr<const zemk::DeviceSigner> joiner = std::make_shared<const zemk::DeviceSigner>(device(0x52));
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<network::BindingParty> binding;
  std::optional<network::zemk::NoticeListenerState> listener;
  std::function<void(int)> before_wait;
  std::vector<JoinEvent> events;
  int waits = 0;
  std::mutex mu;
  base::Clock::Monotonic start{};
  std::vector<std::chrono::nanoseconds> posted_at;
};

TEST_F(JoinWorker, FirstEventIsTheTwentyThreePairingWordsOfThisDevice) {
  // Cancelled before it starts, the worker still sends the words, so this test sees the first
  // event without going through the waits.
  cancel->store(true);
  run(request());
  ASSERT_FALSE(events.empty());
  const auto* words = std::get_if<JoinWords>(&events.front());
  ASSERT_NE(words, nullptr);
  // The words depend on both the device's public key and the handle's seed, so they are worked out
  // again here from the same two inputs.
  EXPECT_EQ(words->words, zemk::pair_words(joiner->ed25519_public_key(), seed));
  EXPECT_EQ(zove::count_capitalised_words(words->words), 23u);
}

TEST_F(JoinWorker, ABoundChainEndsAfterOnePostWithTheGreenWithdrawAndTheKeyWhenWrapped) {
  struct Case {
    const char* name;
    bool wrapped;
    const char* line;
  };
  for (const Case& c : {Case{"the fan-out holds no key for it", false,
                             "JOIN: fleet key follows the sponsor's confirm (event-synced) \u2014 attesting"},
                        Case{"the fan-out wraps the key for it", true,
                             "JOIN: fleet key recovered from fan-out \u2014 attesting"}}) {
    SCOPED_TRACE(c.name);
    // Each case has its own hash and devices, because both run against one service and the first
    // case's fleet is still there in the second.
    fresh_fleet(c.wrapped ? 0x05 : 0x04);
    add_joiner();
    std::optional<zemk::FleetKey> key;
    if (c.wrapped) key = publish_fleet_key();
    // Counted after add_joiner(), which sends a bind request of its own. The difference below is
    // then the worker's posts alone.
    const std::size_t puts_before = service.count("bindreq_put");
    logging::clear_log();

    run(request());
    EXPECT_EQ(service.count("bindreq_put") - puts_before, 1u);
    EXPECT_EQ(withdraw_reasons(), std::vector<std::string>{"green"});
    const JoinBound* b = bound();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->handle_hash, hash);
    EXPECT_TRUE(b->handle_seed == base::Secret<32>(seed));
    EXPECT_EQ(b->key_unwrapped, c.wrapped);
    if (c.wrapped) { EXPECT_TRUE(b->fleet_key == *key); }
    // The prefix matches both possible lines, so this also fails if the worker logs the other one
    // as well.
    EXPECT_EQ(log_lines_starting("JOIN: fleet key"), std::vector<std::string>{c.line});
    // The chain is read right after the first post, so a device already on it is bound without a
    // single wait.
    EXPECT_EQ(waits, 0);
    expect_listener_told_to_close();
  }
}

TEST_F(JoinWorker, ABindingToAnotherIdentityEndsBusyBeforeAnyPost) {
  const std::array<std::uint8_t, 32> own_party = zemk::bind_identity_key(seed).public_key();
  base::Bytes marker = network::binding_marker(hash);
  std::array<std::uint8_t, 32> own_proof{};
  // The marker is one leading byte followed by the 32-byte proof. Skipping the first byte leaves
  // exactly what fills own_proof.
  std::copy(marker.begin() + 1, marker.end(), own_proof.begin());
  struct Case {
    const char* name;
    network::BindingParty binding;
    bool busy;
  };
  // Each form appears once with a foreign identity and once with this handle's own, so the form
  // alone cannot decide the result.
  const Case cases[] = {
      {"the 32-byte form naming another handle's party", {network::BindingParty::Form::Bare, filled(0xAB)}, true},
      {"the 33-byte form holding another handle's proof", {network::BindingParty::Form::Versioned, filled(0xAC)}, true},
      {"the 32-byte form naming this handle's party", {network::BindingParty::Form::Bare, own_party}, false},
      {"the 33-byte form holding this handle's proof", {network::BindingParty::Form::Versioned, own_proof}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    listener.reset();
    logging::clear_log();
    const std::size_t puts_before = service.count("bindreq_put");
    binding = c.binding;
    cancel = std::make_shared<std::atomic<bool>>(c.busy ? false : true);  // a free device ends at the first top
    auto seen = cancel;
    run(request());
    if (c.busy) {
      EXPECT_EQ(service.count("bindreq_put"), puts_before);
      EXPECT_EQ(failures(), std::vector<std::string>{"this device already carries an identity"});
      EXPECT_EQ(log_lines_starting("join: DEVICE BUSY").size(), 1u);
      EXPECT_FALSE(listener.has_value()) << "no listener before a post";
    } else {
      // The flag was set before the start, yet one post goes out: the worker first looks at it
      // after the first post.
      EXPECT_EQ(service.count("bindreq_put"), puts_before + 1);
      EXPECT_TRUE(failures().empty());
      expect_listener_told_to_close();
    }
    // This matters for the busy cases, where the flag started as false: the worker raises it even
    // when it ends before posting. In the other cases it was true from the start.
    EXPECT_TRUE(seen->load());
  }
}

TEST_F(JoinWorker, AFirstPostThatFailsReportsTheErrorAndWithdrawsNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"the service unreachable", [this] { service.inject(FakeZemkService::Fault::connect, "bindreq_put"); }},
      {"no fleet under the handle", [this] { hash = filled(0x0E); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    c.arrange();
    const std::size_t fetches_before = service.count("fleet_get");
    run(request());
    const std::vector<std::string> failed = failures();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].starts_with("request failed: ")) << failed[0];
    EXPECT_GT(failed[0].size(), std::string_view("request failed: ").size()) << "the error's text is shown";
    // A total, not a difference: no withdraw may happen in either case, because no request was
    // accepted that could be taken back.
    EXPECT_EQ(service.count("bindreq_withdraw"), 0u);
    EXPECT_EQ(service.count("fleet_get"), fetches_before);
    EXPECT_FALSE(listener.has_value());
  }
}

TEST_F(JoinWorker, NobodyAddingItRepostsEvery210SecondsAndEndsAt900WithTheTimeout) {
  for (const bool with_listener : {true, false}) {
    SCOPED_TRACE(with_listener ? "listening" : "the listener never connected");
    fresh_fleet(with_listener ? 0x06 : 0x07);
    // fresh_fleet() does not clear the posts, and those of the first pass would break the count of
    // 5.
    posted_at.clear();
    run(request(with_listener));
    // Posts at 0, then at the end of the first wait 210 s or more after the last.
    ASSERT_EQ(posted_at.size(), 5u);
    for (std::size_t i = 1; i < posted_at.size(); ++i) {
      const auto gap = posted_at[i] - posted_at[i - 1];
      // A post waits for the end of the wait in progress, so a gap can run a little past 210 s, by
      // less than 8 s. Four gaps end between 840 s and 872 s, which is before 900 s, and a fifth
      // would end at 1050 s or later. That gives five posts.
      EXPECT_GE(gap, 210s);
      EXPECT_LT(gap, 218s);
    }
    const auto ended = clock.monotonic_now() - start;
    // The end is also noticed only between waits, hence the same margin of 8 s.
    EXPECT_GE(ended, 900s);
    EXPECT_LT(ended, 908s);
    EXPECT_EQ(failures(), std::vector<std::string>{std::string(kJoinTimedOut)});
    EXPECT_EQ(withdraw_reasons(), std::vector<std::string>{"timeout"});
    if (with_listener) expect_listener_told_to_close();
  }
}

TEST_F(JoinWorker, TheServiceNamingAnotherRootEndsTheJoinWhileOtherFetchErrorsAreRetried) {
  // Done once, before the loop: the device is on the chain in both cases, so a join that tries the
  // fetch again after the refusal ends bound.
  add_joiner();
  struct Case {
    const char* name;
    const char* detail;
    bool wrong_fleet;
  };
  for (const Case& c : {Case{"the service's own words", "the fleet is not rooted in this identity", true},
                        Case{"the chain check's own refusal",
                             "fleet chain is not for this handle_proof slot \u2014 refusing it", false}}) {
    SCOPED_TRACE(c.name);
    events.clear();
    listener.reset();
    cancel = std::make_shared<std::atomic<bool>>(false);
    logging::clear_log();
    // Both cases refuse with the same reason code and differ only in the detail text, so the text
    // is what separates a wrong fleet from an error worth another try. Set after add_joiner(), so
    // that it meets the worker's own fetch.
    service.refuse_next("fleet_get", std::string(zemk::testing::reason::bad_request), c.detail);
    run(request());
    const auto reasons = withdraw_reasons();
    ASSERT_EQ(reasons.size(), 1u);
    if (c.wrong_fleet) {
      EXPECT_EQ(failures(), std::vector<std::string>{std::string(kJoinWrongFleet)});
      EXPECT_EQ(reasons.back(), "wrong-fleet");
      EXPECT_EQ(bound(), nullptr);
    } else {
      EXPECT_EQ(log_lines_starting("JOIN: membership fetch failed").size(), 1u);
      const auto slept = clock.monotonic_now() - start;
      // One wait lies between the refused fetch and the next one. Two waits of at least 7.5 s
      // would reach 15 s and fail the upper bound.
      EXPECT_GE(slept, 7500ms);
      EXPECT_LT(slept, 15s);
      EXPECT_EQ(reasons.back(), "green");
      EXPECT_NE(bound(), nullptr);
    }
    expect_listener_told_to_close();
  }
}

TEST_F(JoinWorker, ANoticeFetchesTheChainAgainAtOnce) {
  // A notice arrives during the first wait; the member adds the device during the second.
  before_wait = [this](int n) {
    // The notice goes out from inside the first wait, before it polls, so that wait returns woken.
    if (n == 1) {
      ASSERT_TRUE(listener.has_value());
      ASSERT_TRUE(listener->wake.send(zemk::NoticeWake{}));
    }
  };
  std::size_t fetches_at_wake = 0;
  auto inner = manual_wait();
  JoinRequest r = request();
  // Wraps the manual wait to act after it returns but before the worker carries on. The device is
  // added in that gap, so the next fetch is the first that can find it.
  r.env.wait = [&](base::Receiver<zemk::NoticeWake>& wake, std::chrono::nanoseconds timeout) {
    const WakeWait w = inner(wake, timeout);
    if (waits == 1) {
      EXPECT_EQ(w, WakeWait::woken);
      add_joiner();
      // Read after add_joiner(), so that fetches made while adding the device are not counted as
      // the worker's.
      fetches_at_wake = service.count("fleet_get");
    }
    return w;
  };
  run(std::move(r));
  EXPECT_EQ(service.count("fleet_get"), fetches_at_wake + 1) << "fetched again without waiting";
  // The manual clock moves only when a wait times out, so an unchanged time shows that the wake
  // alone brought the second fetch.
  EXPECT_EQ(clock.monotonic_now(), start) << "no time passed";
  EXPECT_NE(bound(), nullptr);
  expect_listener_told_to_close();
}

TEST_F(JoinWorker, ACancelEndsAfterTheWaitInProgressSilently) {
  before_wait = [this](int n) {
    // Set at the start of the second wait, which still runs to its timeout. The worker sees the
    // flag afterwards, so there are two waits and no third.
    if (n == 2) cancel->store(true);
  };
  run(request());
  // The words are the only event: a cancelled join reports neither a failure nor a bound end.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<JoinWords>(events[0]));
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(withdraw_reasons(), std::vector<std::string>{"cancel"});
  expect_listener_told_to_close();
}

// The clock the confirmation waiter sleeps on: each sleep moves the test's
// clock, then tells the test how many sleeps there were.
class SteppingClock final : public base::Clock {
 public:
  explicit SteppingClock(base::ManualClock& inner) : inner_(inner) {}
  Monotonic monotonic_now() override { return inner_.monotonic_now(); }
  Wall wall_now() override { return inner_.wall_now(); }
  void sleep_for(std::chrono::nanoseconds d) override {
    // The time moves before the callback runs, so whatever the callback does, such as publishing
    // the key, happens at the end of that sleep.
    inner_.sleep_for(d);
    if (on_sleep) on_sleep(++sleeps);
  }
  std::function<void(int)> on_sleep;
  int sleeps = 0;

 private:
  // Held by reference, so the test's clock must outlive this one.
  base::ManualClock& inner_;
};

TEST_F(JoinWorker, TheConfirmationWaiterEndsWithTheKeyOnceTheSponsorWrapsItOrTimesOut) {
  struct Case {
    const char* name;
    int key_at_sleep;  // 0: never
  };
  for (const Case& c : {Case{"the key after the third look", 4}, Case{"a key that never comes", 0}}) {
    SCOPED_TRACE(c.name);
    fresh_fleet(c.key_at_sleep != 0 ? 0x21 : 0x31);
    add_joiner();
    SteppingClock stepping(clock);
    std::optional<zemk::FleetKey> key;
    stepping.on_sleep = [&](int n) {
      // The count starts at 1, so a key_at_sleep of 0 never matches. With 4, the key appears as
      // the fourth sleep ends and the look after it finds the key, which makes four sleeps in all.
      if (n == c.key_at_sleep) key = publish_fleet_key();
    };
    const base::Clock::Monotonic began = clock.monotonic_now();
    const std::optional<base::Secret<32>> got =
        wait_for_join_confirmation(JoinConfirmWait{seed, hash, joiner, service.endpoint(), &stepping});
    // Starts from a bound join whose key has not come yet, then merges in what the waiter
    // returned: a key makes it confirmed, and none turns it into a failure with the timeout text.
    const JoinResult ended =
        confirmed_join(join_result_of(JoinBound{base::Secret<32>(seed), hash, false, {}}), got);
    if (c.key_at_sleep != 0) {
      ASSERT_TRUE(got && key);
      EXPECT_TRUE(*got == *key);
      EXPECT_EQ(stepping.sleeps, c.key_at_sleep);
      EXPECT_EQ(ended.kind, JoinResult::kBound);
      EXPECT_TRUE(ended.confirmed);
      ASSERT_TRUE(ended.fleet_key);
      EXPECT_TRUE(*ended.fleet_key == *key);
      EXPECT_EQ(ended.roots, (network::SessionRoots{seed, seed, hash}));
    } else {
      EXPECT_FALSE(got);
      EXPECT_EQ(stepping.sleeps, kJoinConfirmLooks);
      // One sleep goes with each look, so the time spent is exactly the number of looks times the
      // interval.
      EXPECT_EQ(clock.monotonic_now() - began, kJoinConfirmLooks * kJoinConfirmEvery);
      EXPECT_EQ(ended.kind, JoinResult::kFailed);
      EXPECT_EQ(ended.text, kJoinTimedOut);
    }
  }
}

TEST_F(JoinWorker, TheLaunchFlowReadsABoundJoinWithItsKeyAsConfirmed) {
  // Handed over in both cases. When key_unwrapped is false the result must leave it out, so the
  // flag decides and not the presence of a value.
  base::Secret<32> key(filled(0xF1));
  struct Case {
    const char* name;
    bool unwrapped;
  };
  for (const Case& c : {Case{"key unwrapped", true}, Case{"key to follow", false}}) {
    SCOPED_TRACE(c.name);
    const JoinResult r = join_result_of(JoinBound{base::Secret<32>(seed), hash, c.unwrapped, key});
    EXPECT_EQ(r.kind, JoinResult::kBound);
    EXPECT_EQ(r.roots, (network::SessionRoots{seed, seed, hash}));
    EXPECT_EQ(r.identity, hash);
    EXPECT_EQ(r.confirmed, c.unwrapped);
    EXPECT_EQ(r.fleet_key.has_value(), c.unwrapped);
    if (c.unwrapped) { EXPECT_TRUE(*r.fleet_key == key); }
  }
  // The other two kinds of event go through the same conversion: a failure by its kind, the words
  // by their text.
  EXPECT_EQ(join_result_of(JoinFailed{"no"}).kind, JoinResult::kFailed);
  EXPECT_EQ(join_result_of(JoinWords{"a b"}).text, "a b");
}

}  // namespace
}  // namespace qorvat::app::sync
