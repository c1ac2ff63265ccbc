// The periodic network duties on one application over a device vault: the
// replication scan of friends' files, the fetch watch's asks and its letting
// go, the reseed and address pushes, and the watch over a call whose media
// stopped arriving. The call's operations and the pushes are recorded seams;
// time is the manual clock.

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/network/traverse/reannounce.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using network::SocketAddr;
using ui::Hash32;

// Fixture that runs the periodic duties with their outgoing operations replaced by recorders: file
// asks, address pushes and network ticks end up in the members below. The reseed slot and the blob
// census are reached through free functions rather than the application, so SetUp and TearDown
// clear what a test leaves in them.
class NetworkDuties : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    (void)network::traverse::reseed_observed_slot()->take();
    // The recorder stands in for the sending step alone; the fetch table's own bookkeeping still
    // runs, and the tests check both.
    app->attachment_requester = [this](ui::AppState&, std::size_t contact, const ui::AttachRequest& r) {
      asks.emplace_back(contact, r);
    };
    app->phonebook_seams.address_push = [this](ui::AppState&, std::vector<Hash32> devices) {
      pushes.push_back(std::move(devices));
    };
    // The checks run at the moment of the tick, not after it. The timer, the ping times and the
    // unanswered counts must already be reset when the tick starts, or it would not ping everybody
    // afresh.
    app->spawners.network_tick = [this](ui::AppState& a, std::optional<std::size_t> only) {
      EXPECT_FALSE(only);
      EXPECT_FALSE(a.last_network_tick) << "the tick's timer is cleared first";
      for (const types::Contact& c : a.contacts) {
        EXPECT_FALSE(c.last_ping_at);
        EXPECT_EQ(c.unanswered, 0);
      }
      ++network_ticks;
    };
  }
  void TearDown() override {
    // Census entries are keyed by hash, and the tests build hashes from small tags. A remembered
    // state would answer for a later test that uses the same hash.
    for (const Hash32& h : touched) storage::forget_blob_state(h);
    (void)network::traverse::reseed_observed_slot()->take();
    ConversationAppTest::TearDown();
  }

  // Each run gets a new StatusCall, so changed tells what this run did and nothing about earlier
  // ones.
  void run() {
    ui::StatusCall call;
    ui::periodic_network_duties(*app, call);
    changed = call.changed;
  }
  // A hash the census has found missing here.
  Hash32 missing(std::uint8_t v) {
    Hash32 h = filled(v);
    // The last byte keeps these hashes apart from a plain filled(v), while the first four bytes,
    // which the log lines print, still show the tag.
    h[31] = 0x5A;
    touched.push_back(h);
    // The probe is what puts the absent state into the census. Checking its result also catches a
    // blob left under the same hash.
    EXPECT_EQ(storage::probe_blob_state(*app->services, h), storage::kBlobAbsent);
    return h;
  }
  // A row of `contact` carrying a file.
  MessageRow& file_row(std::size_t contact, std::int64_t ts, const Hash32& file, std::optional<Hash32> head,
                       std::uint8_t role = 0) {
    MessageRow& r = add_row(contact, ts, false, "");
    // A head is a second hash in the same row and is looked for on its own, so one row can lead to
    // two fetches.
    r.file = conversation::RowFile{role, file, 10, "f", head};
    return r;
  }
  std::size_t asks_logged(std::string_view prefix) { return lines_starting(prefix).size(); }

  std::vector<std::pair<std::size_t, ui::AttachRequest>> asks;
  std::vector<std::vector<Hash32>> pushes;
  std::vector<Hash32> touched;
  int network_ticks = 0;
  bool changed = false;
};

TEST_F(NetworkDuties, WithNoRowsTheTotalIsZeroAndNothingIsScanned) {
  run();
  // An empty history matches the starting total of zero, so the first run sees no change and
  // requests no scan.
  EXPECT_EQ(app->replication_rows_seen, 0u);
  EXPECT_FALSE(app->replication_due);
  EXPECT_TRUE(app->blob_fetches.empty());

  const Hash32 a = missing(0x31);
  file_row(kFriend, 1000, a, std::nullopt);
  // The total goes from 0 to 1. That change requests the scan, which runs and clears the request
  // before the call returns.
  run();
  EXPECT_EQ(app->replication_rows_seen, 1u);
  EXPECT_FALSE(app->replication_due) << "the request is taken by the scan of the same call";
  EXPECT_TRUE(app->blob_fetches.contains(a));
  EXPECT_EQ(lines_starting("REPLICATE: 1 file(s) not on this device").size(), 1u);

  run();  // the total did not change: no scan, no line
  EXPECT_EQ(lines_starting("REPLICATE: ").size(), 1u);
}

TEST_F(NetworkDuties, TheScanTakesEachMissingFileOnceAndRecordingsOnlyWhileTheyAreKept) {
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold);
    // The second pass reuses the same hashes. Without this reset the first pass's fetch set would
    // keep them from being picked up again.
    app->blob_fetch_set.clear();
    app->blob_fetches.clear();
    app->conversations.clear();
    app->waves_hold = hold;
    const Hash32 file = missing(0x41), head = missing(0x42), rec = missing(0x43), rec_head = missing(0x44);
    const Hash32 sibling_file = missing(0x45), deleted = missing(0x46);
    const Hash32 held = filled(0x47);
    touched.push_back(held);
    ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, held, base::Bytes{1, 2, 3}));
    // The file's presence has to be known to the census before the scan; then its row leads to no
    // fetch.
    ASSERT_EQ(storage::probe_blob_state(*app->services, held), storage::kBlobPresent);
    file_row(kFriend, 1000, file, head);
    file_row(kFriend, 1001, rec, rec_head, ui::kCallRecordingRole);
    file_row(kFriend, 1002, file, std::nullopt);  // the same file twice
    file_row(kFriend, 1003, held, std::nullopt);
    file_row(kFriend, 1004, deleted, std::nullopt).deleted = true;
    file_row(kSibling, 1005, sibling_file, std::nullopt);
    // Each pass builds the same six rows, so the total need not differ from the pass before.
    // Forcing the scan makes it run regardless.
    app->replication_forced = true;
    run();
    EXPECT_FALSE(app->replication_forced);
    // The expected set is built from the friend's rows: the repeated file counts once, while the
    // held one, the deleted row's and the sibling's are left out. A recording's head is fetched in
    // either case, the recording itself only with waves_hold set, which makes four hashes in the
    // first pass and three in the second.
    std::set<Hash32> want = {file, head, rec_head};
    if (hold) want.insert(rec);
    EXPECT_EQ(app->blob_fetch_set, want);
    ASSERT_EQ(app->blob_fetches.size(), want.size());
    for (const auto& [h, f] : app->blob_fetches) {
      // A fresh entry carries the scan time, the contact's id and zero asks. The time matters
      // because the wait before the first ask is measured from it.
      EXPECT_EQ(f, (ui::BlobFetch{clock.monotonic_now(), app->contacts[kFriend].id, 0}));
    }
    EXPECT_EQ(lines_starting("REPLICATE: " + std::to_string(want.size()) + " file(s) not on this device \u2014 fetching "
                             "each from the fleet, one device at a time")
                  .size(),
              1u);
    EXPECT_TRUE(asks.empty()) << "the scan itself sends nothing";
    // Cleared so that the second pass finds its own REPLICATE line alone; when the sizes matched,
    // a leftover line would be counted twice.
    logging::clear_log();
  }
}

TEST_F(NetworkDuties, AMissingFileIsAskedForTwentySecondsAfterTheScanEveryTwentySecondsAndLetGoAfterEight) {
  const Hash32 a = missing(0x51);
  file_row(kFriend, 1000, a, std::nullopt);
  run();
  // 19 s after the scan is too early and 20 s is enough, so the wait ends exactly on the limit.
  clock.advance(19s);
  run();
  EXPECT_TRUE(asks.empty());
  clock.advance(1s);
  run();
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].first, kFriend);
  // The request carries the number of asks made before it: 0 for the first, and n - 1 for the nth
  // in the loop below.
  EXPECT_EQ(asks[0].second, (ui::AttachRequest{app->contacts[kFriend].id, a, 0}));
  EXPECT_EQ(asks_logged("attach: replicating " + base::to_hex(std::span(a).first(4)) + "\u2026 \u2014 first ask"), 1u);
  // The entry now holds the time of this ask and a count of 1, so the next 20 s run from the ask
  // and not from the scan.
  EXPECT_EQ(app->blob_fetches.at(a), (ui::BlobFetch{clock.monotonic_now(), app->contacts[kFriend].id, 1}))
      << "the ask rewrote the entry";
  // Counted from the scan, ask n falls at 20 n seconds: the second at 40 s and the eighth at 160
  // s. Each round also checks the moment one second before.
  for (std::uint8_t n = 2; n <= 8; ++n) {
    clock.advance(19s);
    run();
    EXPECT_EQ(asks.size(), n - 1u) << "not before 20 s";
    clock.advance(1s);
    run();
    ASSERT_EQ(asks.size(), n);
    EXPECT_EQ(asks.back().second.asks, n - 1);
    EXPECT_EQ(asks_logged("attach: fetch of " + base::to_hex(std::span(a).first(4)) + "\u2026 unanswered for 20s \u2014 "
                          "asking again (" + std::to_string(n) + " of 8)"),
              1u);
  }
  // At 180 s the entry already has eight asks, so instead of a ninth the duty removes it and logs
  // that once.
  clock.advance(20s);
  run();
  EXPECT_EQ(asks.size(), 8u);
  EXPECT_EQ(asks_logged("attach: fetch of " + base::to_hex(std::span(a).first(4)) + "\u2026 let go after 8 asks"), 1u);
  EXPECT_FALSE(app->blob_fetches.contains(a));
  // The hash leaves the table of running fetches but stays in the set of files already taken up.
  // That set is what holds back the forced scan below.
  EXPECT_TRUE(app->blob_fetch_set.contains(a));
  app->replication_forced = true;
  run();
  EXPECT_FALSE(app->blob_fetches.contains(a)) << "a file let go is not picked up again in this run";
}

TEST_F(NetworkDuties, AFetchWhoseFileArrivedOrGainedAManifestOrLostItsContactLeavesTheTable) {
  const Hash32 arrived = filled(0x61), manifest = filled(0x62), orphan = missing(0x63);
  touched.push_back(arrived);
  touched.push_back(manifest);
  const auto scanned = clock.monotonic_now();
  // The entries are written by hand, without a scan, to put each of the three ways out of the
  // table into a single run.
  app->blob_fetches[arrived] = ui::BlobFetch{scanned, app->contacts[kFriend].id, 3};
  app->blob_fetches[manifest] = ui::BlobFetch{scanned, app->contacts[kFriend].id, 0};
  // No contact has the id 0xEE, so this entry has nobody to be asked.
  app->blob_fetches[orphan] = ui::BlobFetch{scanned, filled(0xEE), 0};
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, arrived, base::Bytes{9, 9}));
  ASSERT_EQ(storage::probe_blob_state(*app->services, arrived), storage::kBlobPresent);
  // Only the manifest is saved, not the blobs of the two hashes it lists. That is enough for the
  // entry to leave the table.
  ASSERT_TRUE(storage::save_blob_chunked(*app->services, blob_secret, manifest,
                                         storage::BlobManifest{{filled(0x64), filled(0x65)}, 300'000, 262'144}));
  // With 20 s gone an ask would be due for each of the three, which gives the empty list of asks
  // its meaning.
  clock.advance(20s);
  run();
  EXPECT_TRUE(app->blob_fetches.empty());
  EXPECT_TRUE(asks.empty());
  // A file that arrived, or whose manifest did, leaves without a line. Only the orphan is
  // reported, with 0 asks since none was ever sent for it.
  EXPECT_TRUE(lines_starting("attach: fetch of " + base::to_hex(std::span(arrived).first(4))).empty());
  EXPECT_TRUE(lines_starting("attach: fetch of " + base::to_hex(std::span(manifest).first(4))).empty());
  EXPECT_EQ(lines_starting("attach: fetch of " + base::to_hex(std::span(orphan).first(4)) +
                           "\u2026 let go after 0 asks \u2014 nobody answered, or its contact was removed")
                .size(),
            1u);
}

TEST_F(NetworkDuties, AnAskRecordsItselfInTheFetchTableAndItsCountSaturates) {
  const Hash32 a = filled(0x71);
  app->blob_fetches[a] = ui::BlobFetch{clock.monotonic_now(), filled(0xEE), 255};
  clock.advance(3s);
  // The request names the id 0xEE, but the contact is chosen by the index kSibling. The entry must
  // take its id from that contact, not from the request.
  ui::request_attachment(*app, kSibling, ui::AttachRequest{filled(0xEE), a, 255});
  // One more ask on a count of 255 leaves it at 255. Falling back to 0 would make the file look as
  // if it had never been asked for.
  EXPECT_EQ(app->blob_fetches.at(a), (ui::BlobFetch{clock.monotonic_now(), app->contacts[kSibling].id, 255}));
  ui::request_attachment(*app, kFriend, ui::AttachRequest{filled(0xEE), filled(0x72), 0});
  EXPECT_FALSE(app->blob_fetches.contains(filled(0x72))) << "an ask of the screens alone makes no entry";
}

TEST_F(NetworkDuties, AReseedResultIsTakenOnlyForAPublicAddressOverNoneOrALanOne) {
  const SocketAddr public_a = SocketAddr::v4({203, 0, 113, 7}, 4383);
  const SocketAddr public_b = SocketAddr::v4({198, 51, 100, 9}, 4383);
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 4}, 4383);
  const SocketAddr unspecified = SocketAddr::v4({0, 0, 0, 0}, 4383);
  struct Case {
    const char* what;
    std::optional<SocketAddr> ours, seen;
    bool taken;
  };
  // Two conditions must hold together: the seen address is public, and ours is either unset or a
  // LAN one. The third case fails on the second condition, the last two on the first.
  const Case cases[] = {
      {"none yet, a public one", std::nullopt, public_a, true},
      {"over a LAN one", lan, public_a, true},
      {"over a public one", public_b, public_a, false},
      {"a LAN one", std::nullopt, lan, false},
      {"the unspecified one", std::nullopt, unspecified, false},
  };
  for (const Case& c : cases) {
    logging::clear_log();
    app->reflexive_address = c.ours;
    network::traverse::reseed_observed_slot()->store(*c.seen);
    run();
    // The slot is emptied even when the address is refused, so a refused result is not looked at
    // again in a later run.
    EXPECT_FALSE(network::traverse::reseed_observed_slot()->take()) << c.what;
    EXPECT_EQ(app->reflexive_address, c.taken ? c.seen : c.ours) << c.what;
    EXPECT_EQ(lines_starting("TRAVERSE: reflexive address seeded from ZEMK's re-observation = ").size(), c.taken ? 1u : 0u)
        << c.what;
  }
  EXPECT_TRUE(pushes.empty()) << "without a call nobody is pushed to";

  wave::WaveState call;
  call.peer_device = filled(0xD7);
  app->call = call;
  // Our address is cleared so that the public one is accepted again; over an existing public
  // address it would be refused and no push would follow.
  app->reflexive_address.reset();
  network::traverse::reseed_observed_slot()->store(public_a);
  run();
  // The push and the network tick happen in the same run that takes the address. A drought's push,
  // tested further down, goes out one run later.
  EXPECT_EQ(pushes, (std::vector<std::vector<Hash32>>{{filled(0xD7)}})) << "the call's peer is pushed to at once";
  EXPECT_EQ(network_ticks, 1);
}

TEST_F(NetworkDuties, APendingPushReachesItsDeviceAndEveryoneIsPingedAfreshThroughTheNetworkTick) {
  // Each contact gets ping state that differs from the cleared one, so the checks inside the
  // network_tick recorder can fail if the reset is left out.
  for (types::Contact& c : app->contacts) {
    c.last_ping_at = clock.monotonic_now();
    c.unanswered = 3;
  }
  app->last_network_tick = clock.monotonic_now();
  app->pending_address_push = filled(0xD8);
  run();
  EXPECT_EQ(pushes, (std::vector<std::vector<Hash32>>{{filled(0xD8)}}));
  EXPECT_EQ(network_ticks, 1);
  EXPECT_FALSE(app->pending_address_push);
  run();
  EXPECT_EQ(network_ticks, 1) << "taken once";

  // This push comes from a slot of its own beside pending_address_push, and unlike that one it
  // leaves the tick count at 1.
  app->reciprocal_push->set(filled(0xD9));
  run();
  EXPECT_EQ(pushes.back(), (std::vector<Hash32>{filled(0xD9)}));
  EXPECT_EQ(network_ticks, 1) << "the peer's own push needs no fresh pings";
}

// Adds an active call with the friend, whose media starts at the current clock time, so a test's
// advances add up to the length of the drought. Candidate addresses, controls and anchors go
// through recorders, while the media slots are the application's own.
class CallDrought : public NetworkDuties {
 protected:
  void SetUp() override {
    NetworkDuties::SetUp();
    wave::WaveState call;
    call.phase = wave::WavePhase::Active;
    call.engine_running = true;
    call.peer_party = app->contacts[kFriend].identity_key;
    call.peer_device = filled(0xD3);
    call.call_id.fill(0xCA);
    app->call = call;
    // With no media heard yet, the silence is counted from this start time.
    media().note_media_start(now());
    media().set_live_addr(live);
    app->drought_seams.wave_peer_candidates = [this](ui::AppState&, std::size_t contact, const Hash32& device,
                                                     const std::optional<network::Ipv4Octets>&) {
      EXPECT_EQ(contact, kFriend);
      EXPECT_EQ(device, filled(0xD3));
      return std::vector<SocketAddr>{first, second, live};  // the live one is not listed twice
    };
    app->drought_seams.send_wave_control = [this](ui::AppState&, std::size_t contact,
                                                  const conversation::ControlValue& v, std::int64_t) {
      controls.emplace_back(contact, v);
    };
    app->call_seams.fire_express_signal = [this](ui::AppState&, std::size_t, const ui::ExpressFire& f) {
      anchors.push_back(f.signal);
    };
  }
  wave::MediaSlots& media() { return *app->services->network_tables().media; }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  // Reading takes the address out of the slot, so a value is returned only if a run has aimed the
  // media again since the last look.
  std::optional<SocketAddr> aimed() { return media().take_reaim_addr(); }

  const SocketAddr first = SocketAddr::v4({203, 0, 113, 1}, 5000);
  const SocketAddr second = SocketAddr::v4({192, 168, 1, 2}, 5000);
  const SocketAddr live = SocketAddr::v4({203, 0, 113, 3}, 5000);
  std::vector<std::pair<std::size_t, conversation::ControlValue>> controls;
  std::vector<conversation::ControlValue> anchors;
};

TEST_F(CallDrought, AtFiveSecondsItReconnectsWithAProbeEveryTwoSecondsRotatingThroughTheCandidates) {
  // 4.9 s is still an ordinary gap; the further 100 ms reach the 5 s limit exactly.
  clock.advance(4900ms);
  run();
  EXPECT_FALSE(app->call->reconnecting);
  EXPECT_FALSE(aimed());
  clock.advance(100ms);
  run();
  EXPECT_EQ(lines_starting("WAVE: receive drought 5s \u2014 reconnecting, anchors firing (id cacacaca").size(), 1u);
  EXPECT_TRUE(app->call->reconnecting);
  EXPECT_TRUE(app->call->drought);
  EXPECT_TRUE(changed);
  EXPECT_EQ(app->pending_address_push, filled(0xD3)) << "our address goes to the peer on the next call";
  EXPECT_EQ(aimed(), first);
  // The candidate list already holds the live address, so the count is 3. Adding the live one a
  // second time would make it 4 and give that address two turns.
  EXPECT_EQ(lines_starting("WAVE: reconnect probe 1 of 3 \u2014 media aimed at 203.0.113.1:5000").size(), 1u);
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].sub_kind, static_cast<std::uint8_t>(conversation::CallSignalKind::anchor));
  EXPECT_EQ(anchors[0].id, app->call->call_id);

  const std::vector<SocketAddr> rotation = {second, live, first};
  // Probes fall at 5, 7, 9 and 11 s and take the first, the second, the live and again the first
  // address. The fourth shows the rotation wrapping round after three.
  for (const SocketAddr& next : rotation) {
    clock.advance(1s);
    run();
    EXPECT_FALSE(aimed()) << "not within 2 s of the last probe";
    clock.advance(1s);
    run();
    EXPECT_EQ(aimed(), next);
  }
  // One anchor goes out with each probe: one at 5 s and three from the loop.
  EXPECT_EQ(anchors.size(), 4u);
  // The push requested at 5 s went out with the run at 6 s. Later probes do not request it again,
  // so there is one push and one network tick for the drought.
  EXPECT_EQ(pushes, (std::vector<std::vector<Hash32>>{{filled(0xD3)}}));
  EXPECT_EQ(network_ticks, 1);
  EXPECT_EQ(lines_starting("WAVE: receive drought").size(), 1u) << "one line per drought";

  // The engine heard something: the media stays where it is, the anchors go on.
  media().media_engine_heard_at.store(now() - 10 * ui::kOrvenSecond);
  // By this run the engine last heard something 12 s ago, and that still counts as a reason to
  // keep the aim. It does not end the drought, though, so the anchor is still due.
  clock.advance(2s);
  run();
  EXPECT_FALSE(aimed());
  EXPECT_EQ(anchors.size(), 5u);

  // media_heard_at is a different mark from the engine's, and a fresh value here is what ends the
  // reconnecting state.
  media().media_heard_at.store(now());
  run();
  EXPECT_EQ(lines_starting("WAVE: media resumed \u2014 reconnected").size(), 1u);
  EXPECT_FALSE(app->call->reconnecting);
  // The count returns to zero so that a later drought numbers its probes from the start.
  EXPECT_EQ(app->call->probe_count, 0u);
  run();
  EXPECT_EQ(lines_starting("WAVE: media resumed").size(), 1u);
}

TEST_F(CallDrought, ThirtySecondsWithoutMediaHangUpAndEndTheCall) {
  std::vector<std::uint8_t> ended;
  // The recorder clears the call itself, because with this seam set the ending is left to it.
  app->drought_seams.end_wave = [&](ui::AppState& a, std::uint8_t code) {
    ended.push_back(code);
    a.call.reset();
  };
  // One-second steps lead the call through the whole reconnecting phase, with its probes and
  // anchors, before the drop at exactly 30 s.
  for (int s = 1; s <= 30; ++s) {
    clock.advance(1s);
    run();
  }
  EXPECT_EQ(lines_starting("WAVE: dropped \u2014 no authenticated media for 30s (id cacacaca").size(), 1u);
  // Anchors travel through a different seam, so the hangup is the single control recorded here.
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].first, kFriend);
  EXPECT_EQ(controls[0].second.sub_kind, static_cast<std::uint8_t>(conversation::CallSignalKind::hangup));
  EXPECT_EQ(ended, (std::vector<std::uint8_t>{ui::kWaveDropCode}));
  EXPECT_FALSE(app->call);
}

TEST_F(CallDrought, WithoutTheCallsSeamTheDropStillEndsTheCallAndWithoutItsContactOnlyTheProbeTimeMoves) {
  // With the seam empty the duty has to fall back on the application's own way of ending the call.
  app->drought_seams.end_wave = nullptr;
  app->contacts.erase(app->contacts.begin());  // the friend is gone
  clock.advance(6s);
  run();
  // The probe time advances even with nobody to probe, so the attempt is not repeated on each run
  // but waits for the next interval.
  EXPECT_EQ(app->call->last_probe, now());
  EXPECT_TRUE(anchors.empty());
  EXPECT_FALSE(aimed());
  // 6 s and 24 s make up the 30 s after which the call is dropped.
  clock.advance(24s);
  run();
  // There is no contact left to address a hangup to, so none is sent, and that must not hold up
  // the ending.
  EXPECT_TRUE(controls.empty());
  EXPECT_FALSE(app->call) << "the call ends, never hangs";
  EXPECT_EQ(lines_starting("WAVE: end_wave \u2014 phase Active, outcome Dropped (id cacacaca").size(), 1u);
  EXPECT_FALSE(wave::wave_peer_addr(media())) << "its media torn down";
}

TEST_F(CallDrought, TheDrainRunsTheDutiesUnderItsOwnLabelBeforeTheGate) {
  // Fixes the step's place in the drain list as well as its label; moving it changes what runs
  // before it.
  ASSERT_EQ(app->drain_steps.drains[1].label, "wave_drought");
  clock.advance(6s);
  (void)ui::check_status_updates(*app);
  // The line gives the real length of the silence when first noticed, 6 s here, and not the 5 s
  // limit.
  EXPECT_EQ(lines_starting("WAVE: receive drought 6s").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
