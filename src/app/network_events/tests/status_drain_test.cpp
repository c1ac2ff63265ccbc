// The network event drain on a manual clock: a producer thread sends numbered
// updates through the network thread's own send_wake_event, and recorders stand
// in for the handlers of the pass and for the steps around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "app_testing.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/app/network_events/arm_stats.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace ns = network::status;
using namespace std::chrono_literals;

// Updates of six kinds in turn, each carrying its number.
ns::StatusUpdate numbered(std::uint64_t n) {
  // The kind follows from n % 6 and the number goes into a field that number_of reads back, so 8
  // becomes an AttachChunkReceived with idx 8. Callers rely on this mapping to choose a kind: 1
  // and 7 are acknowledgements, and any multiple of 6 is a chat message.
  switch (n % 6) {
    case 0: {
      ns::ChatMessage m;
      m.time = n;
      // The fixed signer here and the device below stand for a sender other than the app itself.
      // Chat and Online updates that carry the app's own key are dropped before their handler runs
      // and would be missing from the recorded order.
      m.signer.fill(0x21);
      return m;
    }
    case 1: {
      ns::MessageAck a;
      a.time = n;
      return a;
    }
    case 2: {
      ns::AttachChunkReceived c;
      c.idx = static_cast<std::uint32_t>(n);
      return c;
    }
    case 3: {
      ns::HistoryRequestReceived h;
      h.before = n;
      return h;
    }
    case 4: {
      ns::Online o;
      o.device.fill(0x22);
      o.tail.ftip = n;
      return o;
    }
    default:
      // The number is spread over four bytes, lowest first: 261 gives 5, 1, 0, 0.
      return ns::PTReceived{base::Bytes{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
  }
}

// Inverse of numbered. The caller must keep to its layout: an Online needs ftip set, because it is
// dereferenced unchecked, and a PTReceived needs at least four bytes of data. Kinds outside the
// six give nullopt.
std::optional<std::int64_t> number_of(const ns::StatusUpdate& u) {
  if (auto* m = std::get_if<ns::ChatMessage>(&u)) return static_cast<std::int64_t>(m->time);
  if (auto* a = std::get_if<ns::MessageAck>(&u)) return static_cast<std::int64_t>(a->time);
  if (auto* c = std::get_if<ns::AttachChunkReceived>(&u)) return c->idx;
  if (auto* h = std::get_if<ns::HistoryRequestReceived>(&u)) return static_cast<std::int64_t>(h->before);
  if (auto* o = std::get_if<ns::Online>(&u)) return static_cast<std::int64_t>(*o->tail.ftip);
  if (auto* p = std::get_if<ns::PTReceived>(&u)) {
    // The last byte is widened to 32 unsigned bits before the shift, so a value of 128 or more
    // there does not land in the sign bit of an int, and the result stays non-negative when it
    // becomes 64 bits wide.
    return static_cast<std::int64_t>(p->data[0] | p->data[1] << 8 | p->data[2] << 16 | std::uint32_t{p->data[3]} << 24);
  }
  return std::nullopt;
}

std::vector<std::int64_t> upto(std::int64_t n) {
  std::vector<std::int64_t> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

// Fixture that drives check_status_updates by hand. Time moves only where a test or a recorder
// advances the clock, so durations in log lines and profiles are exact, and a pass in which
// nothing advances it cannot run out of its budget however many updates it applies.
class StatusDrain : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    make_app();
  }
  void TearDown() override {
    // The app goes first, so that lines logged while it is destroyed are cleared as well and the
    // sandbox is still in place.
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Also called in the middle of a test to start over: it replaces the app together with the
  // channel and its sender, which discards queued updates and any step a test had hooked. The
  // recorded vectors, cost and on_apply are members of the fixture and survive the call.
  void make_app() {
    app = testing::make_test_app(testing::services_with_keys(clock));
    auto [tx, rx] = ns::status_channel();
    sender = std::move(tx);
    app->network_events.emplace(std::move(rx));
    open_gate();
    // Every kind is recorded: numbered ones by number, the rest by kind.
    for (auto& handler : app->status_handlers) {
      // The update is recorded first, then its cost is charged to the clock, then on_apply runs. A
      // test's on_apply therefore sees the current update already in applied, and it can move the
      // clock further within the same handler call.
      handler = [this](AppState&, StatusCall& call, ns::StatusUpdate& u) {
        kinds.push_back(u.index());
        if (auto n = number_of(u)) applied.push_back(*n);
        if (auto it = cost.find(u.index()); it != cost.end()) clock.advance(it->second);
        if (on_apply) on_apply(call, u);
      };
    }
  }
  // Sets up what the tests need for updates to be applied: a peer port, a request sender and the
  // user identity seed. Calling it while the gate is open is fine, as emplace replaces the old
  // values.
  void open_gate() {
    app->peer_port = 4383;
    app->network_requests.emplace(ns::network_request_channels().first);
    app->identity.user_identity_seed.emplace();
  }
  // Removing the seed alone is enough to close the gate; port and request sender stay, and
  // open_gate restores the seed.
  void close_gate() { app->identity.user_identity_seed.reset(); }
  void send(ns::StatusUpdate u) { ns::send_wake_event(sender, std::move(u)); }

  network::Key32 own_key() const { return app->services->device_keys()->ed25519_public_key(); }
  std::size_t in_channel() const { return app->network_events->size(); }
  // An update without a number shows up as -1, so the length of the result matches the number of
  // carried updates.
  std::vector<std::int64_t> carried() const {
    std::vector<std::int64_t> out;
    for (const auto& u : app->carried_updates) out.push_back(number_of(u).value_or(-1));
    return out;
  }
  // Gives the first entry with this label, or nullptr. The pointer leads into app->step_times, so
  // read it before the next drain call can change that container.
  const StepTime* profile(std::string_view label) const {
    for (const StepTime& t : app->step_times) {
      if (t.label == label) return &t;
    }
    return nullptr;
  }
  static std::vector<std::string> lines_starting(std::string_view prefix) {
    return testing::log_lines_starting(prefix);
  }

  // Declared before app and therefore destroyed after it.
  base::ManualClock clock;
  std::unique_ptr<QorvatApp> app;
  ns::StatusSender sender;
  std::vector<std::int64_t> applied;
  std::vector<std::size_t> kinds;
  std::map<std::size_t, std::chrono::milliseconds> cost;  // by kind: what a handler takes
  std::function<void(StatusCall&, ns::StatusUpdate&)> on_apply;
};

// Positions of the kinds in the StatusUpdate variant. They serve both as keys of cost and as
// indexes into status_handlers, so a kind inserted ahead of one of them shifts its number.
constexpr std::size_t kChat = 1, kChunk = 19, kAck = 23, kPt = 29, kWfdUp = 39;

TEST_F(StatusDrain, EveryUpdateIsAppliedOnceInSendOrderCarriedOnesFirstThenTheWifiDirectOnes) {
  constexpr std::int64_t kEvents = 10'000;
  // Every 7th update takes 300 ms: the pass ends on its budget after it.
  on_apply = [&](StatusCall&, ns::StatusUpdate& u) {
    // Updates 6, 13, 20 and so on push the pass past its 250 ms budget, so the 10,000 updates are
    // spread over many calls while the producer is still free to send.
    if (auto n = number_of(u); n && *n % 7 == 6) clock.advance(300ms);
  };
  // The Wi-Fi Direct intake appends two numbered markers on two calls of
  // three; the first takes 300 ms, so the second is carried to the next call.
  // Each marker remembers the highest number applied or carried before its call.
  std::vector<std::int64_t> marker_limits;  // by marker number
  struct Marker {
    std::size_t position;  // in `applied`
    std::uint32_t number;
  };
  std::vector<Marker> markers;
  // Highest number seen before the current call, or -1 at the start. Both markers of a call get
  // the same limit: updates up to it must be applied before them, and later ones after them.
  std::int64_t limit = -1;
  std::uint64_t calls = 0;
  bool carried_at_start = false;
  std::size_t markers_after_carried = 0;
  auto marker = [&](ns::WfdRole role) {
    const auto n = static_cast<std::uint32_t>(marker_limits.size());
    marker_limits.push_back(limit);
    // The marker's number travels in the first three address octets, lowest first, and the handler
    // below puts it together again.
    return ns::WfdGroupUp{role, network::IpAddr::v4({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                                     static_cast<std::uint8_t>(n >> 16), 0})};
  };
  app->drain_steps.wfd_intake.run = [&](AppState&, StatusCall& call) {
    // calls is raised before the drain runs, so calls 2, 5, 8 and so on append nothing. That
    // leaves the pass free to reach the channel.
    if (calls % 3 == 2) return;
    if (carried_at_start) ++markers_after_carried;
    call.pass_queue.push_back(marker(ns::WfdRole::group_owner));
    call.pass_queue.push_back(marker(ns::WfdRole::client));
  };
  // Replaces the recorder for this kind, so markers stay out of applied. The size of applied at
  // this moment is the number of numbered updates that came before the marker.
  app->status_handlers[kWfdUp] = [&](AppState&, StatusCall&, ns::StatusUpdate& u) {
    const auto& up = std::get<ns::WfdGroupUp>(u);
    const auto o = up.own.v4_octets();
    markers.push_back({applied.size(), static_cast<std::uint32_t>(o[0] | o[1] << 8 | o[2] << 16)});
    if (up.role == ns::WfdRole::group_owner) clock.advance(300ms);
  };

  std::atomic<bool> all_sent = false;
  std::thread producer([&] {
    for (std::int64_t n = 0; n < kEvents; ++n) send(numbered(static_cast<std::uint64_t>(n)));
    all_sent = true;
  });
  while (applied.size() < static_cast<std::size_t>(kEvents)) {
    // Read before the drain, not after it. Were it read afterwards, updates sent between the end
    // of the drain and the read could make a healthy run look stuck.
    const bool sent_before = all_sent;
    limit = applied.empty() ? -1 : applied.back();
    // Carried markers count as -1 here and so leave the limit as it is.
    for (std::int64_t c : carried()) limit = std::max(limit, c);
    const std::size_t before = applied.size();
    carried_at_start = !app->carried_updates.empty();
    ++calls;
    check_status_updates(*app);
    // Everything was sent and nothing more comes: only a fault ends here.
    if (sent_before && before == applied.size() && app->carried_updates.empty() && in_channel() == 0) break;
  }
  // Joined ahead of the ASSERT lines, because they return from the test on failure, and destroying
  // a thread that is still joinable ends the program.
  producer.join();

  EXPECT_EQ(applied, upto(kEvents));
  // Guards the test itself: without a call that had both carried updates and new markers, the
  // order between the two would go unchecked.
  ASSERT_GT(markers_after_carried, 0u) << "no call had carried updates when its intake ran";
  ASSERT_EQ(markers.size(), marker_limits.size());
  // The position splits applied in two for each marker. With position 7 and limit 6, entries 0 to
  // 6 must be at most 6 and the rest above 6.
  for (std::size_t m = 0; m < markers.size(); ++m) {
    ASSERT_EQ(markers[m].number, m) << "a carried marker came after one appended by a later call";
    const std::size_t position = markers[m].position;
    const std::int64_t marker_limit = marker_limits[m];
    for (std::size_t i = 0; i < applied.size(); ++i) {
      if (i < position) {
        ASSERT_LE(applied[i], marker_limit) << "update " << applied[i] << " came before a marker it should follow";
      } else {
        ASSERT_GT(applied[i], marker_limit) << "update " << applied[i] << " came after a marker it should precede";
      }
    }
  }
  EXPECT_TRUE(lines_starting("NET: event").empty());
}

TEST_F(StatusDrain, NothingIsLostWhileTheGateIsClosed) {
  close_gate();
  app->carried_updates.push_back(numbered(0));
  app->carried_updates.push_back(numbered(1));
  for (std::uint64_t n = 2; n < 10; ++n) send(numbered(n));
  // 150 ms is above the 50 ms limit of a single drain and also above the 100 ms limit of the whole
  // pre-loop. Behind the closed gate the first line is written in each of the 100 calls, while the
  // pre-loop line and the profile entries are not.
  app->drain_steps.drains[0].run = [&](AppState&, StatusCall&) { clock.advance(150ms); };
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(check_status_updates(*app));
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(carried(), (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(in_channel(), 8u);
  EXPECT_EQ(lines_starting("PERF: drain wave_express took 150ms").size(), 100u) << "the pre-loop runs all the same";
  EXPECT_TRUE(lines_starting("PERF: status").empty());
  EXPECT_TRUE(app->step_times.empty());

  open_gate();
  app->drain_steps.drains[0].run = nullptr;
  check_status_updates(*app);
  // The two carried updates come first, then the eight from the channel, which together give 0 to
  // 9 without a gap.
  EXPECT_EQ(applied, upto(10));
  EXPECT_TRUE(app->carried_updates.empty());
  EXPECT_EQ(in_channel(), 0u);
}

// The result of the call and the redraw request are separate: behind a closed gate the call
// returns false, yet a change reported by a drain still sets needs_redraw and records the ask. The
// second half shows that the change belongs to one call and does not stick.
TEST_F(StatusDrain, AWorkerDrainsChangeIsDrawnWhileTheGateIsClosedThoughTheCallAnswersFalse) {
  close_gate();
  app->needs_redraw = false;
  app->redraw_asks.clear();
  app->drain_steps.drains[0].run = [](AppState&, StatusCall& call) { call.changed = true; };
  EXPECT_FALSE(check_status_updates(*app));
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kStatusDrain});
  app->needs_redraw = false;
  app->redraw_asks.clear();
  app->drain_steps.drains[0].run = nullptr;
  EXPECT_FALSE(check_status_updates(*app));
  EXPECT_FALSE(app->needs_redraw);
  EXPECT_TRUE(app->redraw_asks.empty());
}

TEST_F(StatusDrain, ARepaintAHandlerFlagsMakesThePumpAskForAFrameWithTheGateOpenOrClosed) {
  struct Case {
    const char* name;
    bool gate_open;
    bool flags_repaint;
  };
  const Case cases[] = {{"open, flagged", true, true}, {"open, nothing", true, false},
                        {"closed, flagged", false, true}, {"closed, nothing", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.gate_open ? open_gate() : close_gate();
    // A row landing in a conversation that is not open flags the window only.
    app->drain_steps.drains[0].run = [flag = c.flags_repaint](AppState& a, StatusCall&) {
      if (flag) a.needs_redraw = true;
    };
    app->needs_redraw = false;
    app->redraw_asks.clear();
    (void)advance_protocol(*app, clock.monotonic_now());
    // Searches for the drain's own code, so asks with other codes do not affect the outcome.
    const bool asked = std::ranges::find(app->redraw_asks, redraw_code::kStatusDrain) != app->redraw_asks.end();
    EXPECT_EQ(asked, c.flags_repaint);
    if (c.flags_repaint) EXPECT_TRUE(app->needs_redraw);
  }
}

// Each from a sender of its own, so that no sender's fair share binds before the caps.
network::Key32 sender_number(std::size_t n) {
  // Writes n into the leading bytes, lowest first, so different numbers give different keys: 258
  // starts with 2, 1. The mark in the last byte lies outside the bytes used for n.
  network::Key32 k{};
  for (std::size_t i = 0; i < sizeof n; ++i) k[i] = static_cast<std::uint8_t>(n >> (8 * i));
  k[31] = 0x5E;
  return k;
}

TEST_F(StatusDrain, AFloodNeverPassesTheCapsAndUpdatesFlowAgainOnceThereIsRoom) {
  close_gate();
  // Refers to the bound held by the current sender, so make_app must not be called while it is in
  // use.
  const ns::StatusQueueBound& bound = *sender.bound;
  constexpr std::size_t kCap = ns::kStatusQueueEvents;
  // A plain counter is enough: the flood thread alone writes it, and the test reads it after the
  // join.
  std::size_t over = 0;
  std::thread flood([&] {
    for (std::size_t n = 0; n < 2 * kCap; ++n) {
      ns::StatusUpdate chat = numbered(6 * n);  // chat messages
      std::get<ns::ChatMessage>(chat).signer = sender_number(n);
      send(std::move(chat));
      if (bound.events() > kCap || in_channel() > kCap) ++over;
    }
  });
  flood.join();
  EXPECT_EQ(over, 0u);
  // With the gate closed this call must take nothing out, so the channel is still exactly full
  // afterwards.
  check_status_updates(*app);
  EXPECT_EQ(in_channel(), kCap);
  EXPECT_EQ(lines_starting("NET: status queue full").size(), 1u);
  EXPECT_TRUE(lines_starting("NET: status queue has room").empty());

  open_gate();
  check_status_updates(*app);
  // One pass applies the whole backlog because no handler moves the clock.
  ASSERT_EQ(applied.size(), kCap);
  EXPECT_EQ(applied.front(), 0);
  // With 65536 places the last message kept is n = 65535, which carries the number 393210.
  EXPECT_EQ(applied.back(), static_cast<std::int64_t>(6 * (kCap - 1))) << "the newest were dropped, not the oldest";
  applied.clear();
  send(numbered(1));
  check_status_updates(*app);
  EXPECT_EQ(applied, std::vector<std::int64_t>{1});
  EXPECT_EQ(lines_starting("NET: status queue has room"),
            std::vector<std::string>{"NET: status queue has room again \u2014 65536 event(s) dropped (ChatMessage 65536)"});

  // Then payloads of 1 MiB: the byte cap holds 256 of them.
  close_gate();
  std::size_t bytes_over = 0;
  std::thread heavy([&] {
    for (std::size_t n = 0; n < 300; ++n) {
      // At 300 updates the event cap is far away, so the byte cap is what refuses the surplus: 300
      // - 256 = 44.
      send(ns::PTReceived{base::Bytes(std::size_t{1} << 20, static_cast<std::uint8_t>(n)), {}, sender_number(n)});
      if (bound.bytes() > ns::kStatusQueueBytes) ++bytes_over;
    }
  });
  heavy.join();
  EXPECT_EQ(bytes_over, 0u);
  EXPECT_EQ(in_channel(), ns::kStatusQueueBytes >> 20);
  // No drain has run since the heavy flood, so this second line was written while sending. It
  // appears once per full spell and not once per dropped update.
  EXPECT_EQ(lines_starting("NET: status queue full").size(), 2u);
  open_gate();
  kinds.clear();
  check_status_updates(*app);
  EXPECT_EQ(kinds.size(), ns::kStatusQueueBytes >> 20);
  EXPECT_EQ(bound.bytes(), 0u);
  send(numbered(7));
  // The last line is taken because the first flood left one with the same prefix. Its count of 44
  // shows that the 65536 drops reported earlier are not added in.
  EXPECT_EQ(lines_starting("NET: status queue has room").back(),
            "NET: status queue has room again \u2014 44 event(s) dropped (PTReceived 44)");
}

// The key sits in a different field by kind: signer, device or frame.sender. Chat, Online,
// AttachHaveReceived and PathValidated are dropped when it is our own; an acknowledgement or a
// manifest with our key still reaches its handler. The second chat differs in its signer alone, so
// it shows that the key decides and not the kind.
TEST_F(StatusDrain, OurOwnFramesComingBackAreDroppedOnlyForTheKindsThatAreTested) {
  const network::Key32 own = own_key();
  ns::ChatMessage chat;
  chat.signer = own;
  ns::Online online;
  online.device = own;
  ns::AttachHaveReceived have;
  have.frame.sender = own;
  ns::PathValidated path;
  path.device = own;
  ns::MessageAck ack;
  ack.signer = own;
  ns::AttachManifestReceived manifest;
  manifest.signer = own;
  ns::ChatMessage friends = chat;
  friends.signer.fill(0x44);
  const struct {
    ns::StatusUpdate update;
    bool applied;
  } cases[] = {{chat, false}, {online, false}, {have, false}, {path, false},
               {ack, true},   {manifest, true}, {friends, true}};
  for (const auto& c : cases) send(c.update);
  // The last one applied makes the pass long enough to be summed up.
  cost[kChat] = 201ms;
  check_status_updates(*app);
  EXPECT_EQ(kinds, (std::vector<std::size_t>{kAck, 18, kChat}));
  EXPECT_EQ(lines_starting("ECHO:"),
            (std::vector<std::string>{
                "ECHO: own ChatMessage frame back at us (relay echo / LAN loopback) \u2014 dropped",
                "ECHO: own Online frame back at us (relay echo / LAN loopback) \u2014 dropped",
                "ECHO: own AttachHaveReceived frame back at us (relay echo / LAN loopback) \u2014 dropped",
                "ECHO: own PathValidated frame back at us (relay echo / LAN loopback) \u2014 dropped"}));
  EXPECT_EQ(lines_starting("PERF: status pass"),
            std::vector<std::string>{"PERF: status pass 201ms over 3 update(s) \u2014 top arms: ChatMessage 201ms x1, "
                                     "MessageAck 0ms x1, AttachManifestReceived 0ms x1"});
}

// Each long-running place is silent at its threshold and logged one millisecond above it.
TEST_F(StatusDrain, PerfLinesAppearOnlyAboveTheirThresholds) {
  struct Case {
    const char* where;
    std::chrono::milliseconds took;
    const char* prefix;  // of the lines that place writes
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"drain", 50ms, "PERF: drain", std::nullopt},
      {"drain", 51ms, "PERF: drain", "PERF: drain attach took 51ms (UI thread)"},
      {"duty", 100ms, "PERF: status pre-loop", std::nullopt},
      {"duty", 101ms, "PERF: status pre-loop", "PERF: status pre-loop took 101ms (UI thread)"},
      {"arm", 100ms, "PERF: status arm", std::nullopt},
      {"arm", 101ms, "PERF: status arm", "PERF: status arm MessageAck took 101ms (UI thread)"},
      {"pass", 200ms, "PERF: status pass", std::nullopt},
      {"pass", 201ms, "PERF: status pass",
       "PERF: status pass 201ms over 2 update(s) \u2014 top arms: MessageAck 200ms x1, PTReceived 1ms x1"},
      {"deferred", 100ms, "PERF: status deferred", std::nullopt},
      {"deferred", 101ms, "PERF: status deferred", "PERF: status deferred took 101ms (UI thread)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.took.count()));
    logging::clear_log();
    // A fresh app per case removes the step hooked by the case before, whose time would otherwise
    // be added to this one.
    make_app();
    const std::string_view where = c.where;
    auto take = [&, took = c.took](AppState&, StatusCall&) { clock.advance(took); };
    if (where == "drain") app->drain_steps.drains[7].run = take;  // "attach"
    if (where == "duty") app->drain_steps.duties[1].run = take;
    if (where == "deferred") app->drain_steps.deferred[3].run = take;
    if (where == "arm") {
      cost[kAck] = c.took;
    } else if (where == "pass") {
      // The total is split over both updates: for 201 ms the acknowledgement takes 200 and the
      // payload 1. This also writes an arm line, which the prefix of the case filters out.
      cost[kAck] = c.took - 1ms;
      cost[kPt] = 1ms;
    }
    send(numbered(1));  // an acknowledgement
    send(numbered(5));  // a transfer payload
    check_status_updates(*app);
    EXPECT_EQ(lines_starting(c.prefix), c.line ? std::vector<std::string>{*c.line} : std::vector<std::string>{});
    cost.clear();
  }
}

TEST_F(StatusDrain, ABudgetExitCarriesThePassQueueAheadOfWhatHandlersQueuedAndLeavesTheChannel) {
  // Handler times add up to 100, 200 and 300 ms, so the budget is passed after the third update.
  // Number 3 is left from the pass queue and goes ahead of 100, which a handler queued during the
  // pass; 4 and 5 are never taken from the channel in this call.
  for (std::uint64_t n : {0, 1, 2, 3}) app->carried_updates.push_back(numbered(n));
  send(numbered(4));
  send(numbered(5));
  cost = {{kChat, 100ms}, {kAck, 100ms}, {kChunk, 100ms}};  // the first three
  on_apply = [&](StatusCall&, ns::StatusUpdate& u) {
    if (number_of(u) == 1) app->carried_updates.push_back(numbered(100));
  };
  check_status_updates(*app);
  EXPECT_EQ(applied, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(lines_starting("PERF: status pass hit"),
            std::vector<std::string>{"PERF: status pass hit the 250ms budget after 3 update(s) \u2014 deferring the rest "
                                     "to the next tick"});
  EXPECT_EQ(carried(), (std::vector<std::int64_t>{3, 100}));
  EXPECT_EQ(in_channel(), 2u);

  cost.clear();
  check_status_updates(*app);
  EXPECT_EQ(applied, (std::vector<std::int64_t>{0, 1, 2, 3, 100, 4, 5}));
  EXPECT_TRUE(app->carried_updates.empty());
}

// The budget is looked at between updates and does not interrupt a handler. The 400 ms run to
// their end, and update 2 stays in the channel instead of being moved to the carried ones.
TEST_F(StatusDrain, ALongHandlerIsLoggedAndTheNextUpdateWaitsInTheChannel) {
  cost[kAck] = 400ms;
  send(numbered(1));
  send(numbered(2));
  check_status_updates(*app);
  EXPECT_EQ(applied, std::vector<std::int64_t>{1});
  EXPECT_EQ(lines_starting("PERF: status arm"),
            std::vector<std::string>{"PERF: status arm MessageAck took 400ms (UI thread)"});
  EXPECT_EQ(lines_starting("PERF: status pass hit the 250ms budget after 1 update(s)").size(), 1u);
  EXPECT_EQ(in_channel(), 1u);
}

// Time that runs backwards, first in a drain and then in a handler, must count as zero. It may not
// end the pass early, write a PERF line or leave a negative value in the profile.
TEST_F(StatusDrain, AClockThatWentBackCountsZero) {
  app->drain_steps.drains[6].run = [&](AppState&, StatusCall&) { clock.advance(-1s); };  // "avatar"
  on_apply = [&](StatusCall&, ns::StatusUpdate& u) {
    if (number_of(u) == 1) clock.advance(-2s);
  };
  send(numbered(1));
  send(numbered(2));
  send(numbered(3));
  check_status_updates(*app);
  EXPECT_EQ(applied, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(lines_starting("PERF:").empty());
  ASSERT_TRUE(profile("status: contact pass"));
  EXPECT_EQ(profile("status: contact pass")->ms, 0.0f);
  EXPECT_EQ(profile("status: pre-loop")->ms, 0.0f);
}

TEST_F(StatusDrain, AnEmptyPassWritesNoLineButIsProfiled) {
  app->drain_steps.drains[0].run = [&](AppState&, StatusCall&) { clock.advance(2ms); };
  app->drain_steps.deferred[0].run = [&](AppState&, StatusCall&) { clock.advance(3ms); };
  EXPECT_FALSE(check_status_updates(*app));
  EXPECT_TRUE(lines_starting("PERF:").empty());
  std::vector<std::string_view> labels;
  for (const StepTime& t : app->step_times) labels.push_back(t.label);
  // The pre-loop runs first but is listed last, so the order of the labels is not the order of the
  // phases.
  EXPECT_EQ(labels, (std::vector<std::string_view>{"status: contact pass", "status: deferred", "status: pre-loop"}));
  EXPECT_FLOAT_EQ(profile("status: pre-loop")->ms, 2.0f);
  EXPECT_FLOAT_EQ(profile("status: deferred")->ms, 3.0f);
}

// Chat and payload tie at 120 ms, and the chat message was added first, so it is listed first; the
// kinds with 50 and 10 ms fall outside the top three. Repeated kinds are summed: 7 + 8 gives 15 ms
// x2.
TEST(ArmStats, TheTopArmsAreTheThreeCostliestWithTiesInOrderOfFirstAppearance) {
  ArmStats stats;
  stats.add(5, 10);    // CkptRootReceived
  stats.add(1, 120);   // ChatMessage
  stats.add(23, 300);  // MessageAck
  stats.add(2, 50);    // ChainResetReceived
  stats.add(29, 120);  // PTReceived
  EXPECT_EQ(stats.top_arms(), "MessageAck 300ms x1, ChatMessage 120ms x1, PTReceived 120ms x1");
  ArmStats one;
  one.add(5, 7);
  one.add(5, 8);
  EXPECT_EQ(one.top_arms(), "CkptRootReceived 15ms x2");
}

// The expected sequence covers the deferred steps and, in their place among them, the entries of
// drain_steps.later. A new or moved step must be entered here at the position where it runs.
const std::vector<std::string_view> kDeferredOrder = {
    "rows_persist",       "chains_persist",      "reserve",
    "chainless_tokens",   "chain_pulls",         "era_repair",
    "pigeon_acks",        "pigeon_chunks",       "pigeon_wants",
    "chain_pull_misses",  "depart_requests",     "fleet_refetch",
    "consent_knocks",     "parked_ceremonies",   "kem_decaps",
    "ceremony_completions", "blind_deposits",    "lan_pings",
    "chain_probes",       "acked_contacts",      "acked_chains",
    "group_acks",         "stale_era_groups",    "chain_resets",
    "sibling_online_sweep", "ball_holder",       "notification_sweep",
    "reannounce_siblings", "retransmissions",    "bridge_terminal_lanes",
    "giveup_ping_reset",  "doorbell",            "history_walk",
    "bridge_host_loss",   "blind_op_tick",       "update_check",
    "published_name_saves", "avatar_pin_follow_ups", "chain_weave_probes"};

TEST_F(StatusDrain, TheDeferredKindsRunInOrderOncePerCallAlsoAfterABudgetExitAndNeverBehindAClosedGate) {
  std::vector<std::string_view> ran;
  std::vector<std::size_t> rows_seen;
  std::vector<bool> push_seen;
  auto record = [&](std::string_view label) {
    // The label is copied because the parameter ends when record returns; the vectors are captured
    // by reference and belong to the test.
    return [&, label](AppState&, StatusCall& call) {
      ran.push_back(label);
      if (label == "rows_persist") rows_seen.push_back(call.ack_rows_changed.size());
      if (label == "consent_knocks") push_seen.push_back(call.fleet_push_wanted);
    };
  };
  for (DrainStep& kind : app->drain_steps.deferred) {
    // The step later_kinds keeps its own run and is not recorded, while the entries of
    // drain_steps.later get their recorders in the loop below.
    if (kind.label != "later_kinds") kind.run = record(kind.label);
  }
  for (DrainStep& kind : app->drain_steps.later) kind.run = record(kind.label);

  // An empty pass.
  check_status_updates(*app);
  EXPECT_EQ(ran, kDeferredOrder);
  EXPECT_EQ(rows_seen, std::vector<std::size_t>{0});

  // A pass that ends on its budget, with a flag raised before it by a pre-loop drain.
  ran.clear();
  // Pre-loop, handlers and deferred steps share one StatusCall within a call, so the flag set here
  // and the row added by the handler must both be visible to the recorders.
  app->drain_steps.drains[11].run = [](AppState&, StatusCall& call) { call.fleet_push_wanted = true; };
  on_apply = [&](StatusCall& call, ns::StatusUpdate&) { call.ack_rows_changed.push_back(DrainKey{}); };
  cost[kAck] = 300ms;
  send(numbered(1));
  // Also an acknowledgement, since 7 % 6 is 1. It stays in the channel because the first one
  // already used 300 ms.
  send(numbered(7));
  check_status_updates(*app);
  EXPECT_EQ(applied, std::vector<std::int64_t>{1});
  EXPECT_EQ(ran, kDeferredOrder);
  EXPECT_EQ(rows_seen, (std::vector<std::size_t>{0, 1})) << "the applied update's entry is worked off in its call";
  EXPECT_EQ(push_seen, (std::vector<bool>{false, true}));

  ran.clear();
  close_gate();
  check_status_updates(*app);
  EXPECT_TRUE(ran.empty());
}

// An empty pass runs no handler, so nothing sets changed and the call returns false. Update 3 then
// brings the handler into play, and both the result and needs_redraw turn true.
TEST_F(StatusDrain, AChangeAsksForARedraw) {
  on_apply = [](StatusCall& call, ns::StatusUpdate&) { call.changed = true; };
  EXPECT_FALSE(check_status_updates(*app));
  EXPECT_FALSE(app->needs_redraw);
  send(numbered(3));
  EXPECT_TRUE(check_status_updates(*app));
  EXPECT_TRUE(app->needs_redraw);
}

// Goes through advance_protocol, which keeps a profile entry of its own for the drain even when
// nothing happened, passes on the drain's result and records a single ask when something changed.
TEST_F(StatusDrain, ThePumpTimesTheDrainAndRecordsItsRedrawAsk) {
  EXPECT_FALSE(advance_protocol(*app, clock.monotonic_now()));
  EXPECT_TRUE(profile("check_status_updates"));
  EXPECT_TRUE(app->redraw_asks.empty());

  on_apply = [](StatusCall& call, ns::StatusUpdate&) { call.changed = true; };
  app->drain_steps.drains[3].run = [&](AppState&, StatusCall&) { clock.advance(51ms); };
  send(numbered(3));
  EXPECT_TRUE(advance_protocol(*app, clock.monotonic_now()));
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kStatusDrain});
  EXPECT_EQ(lines_starting("PERF: check_status_updates"),
            std::vector<std::string>{"PERF: check_status_updates took 51ms (UI thread)"});
}

}  // namespace
}  // namespace qorvat::ui
