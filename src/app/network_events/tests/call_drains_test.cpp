// The call drains of the network event drain on one application: the ring's
// lease and the offer beats, the armed beam, the ring tone, the call spools a
// crash left behind, and the clock consensus duties.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/clock_consensus.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
namespace fs = std::filesystem;
namespace conv = conversation;

// These tests set up application state by hand, run one drain or housekeeping function on it, and
// read back what changed. Time moves when a test advances the fixture's clock, so leases and
// intervals can be checked to the millisecond. Calls into the rest of the application go through
// seams that record them, spool entries live in an in-memory vault, and clock verdicts travel
// through the same worker channel the drain reads. The fixtures build on one another, and their
// SetUp methods run the base's first because they go on to change app.
constexpr std::int64_t kSecond = kOrvenSecond;

class CallDrains : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // The seam just counts. It leaves app->call alone, so a test that finds the call gone
    // afterwards knows that the drain cleared it.
    app->call_seams.teardown_wave = [this](AppState&) { ++teardowns; };
    // The signal is copied into the list, so a test can inspect it after the drain has returned.
    app->call_seams.fire_express_signal = [this](AppState&, std::size_t contact, const ExpressFire& f) {
      fired.push_back({contact, f});
    };
    app->call_seams.toggle_beam = [this](AppState&) { ++beam_toggles; };
  }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  StatusCall call;
  int teardowns = 0;
  int beam_toggles = 0;
  std::vector<std::pair<std::size_t, ExpressFire>> fired;

  // An incoming ring whose lease starts now: last_offer_beat is the current test time, so the
  // lease is measured from the moment this is called. The repeated 0xCA bytes make the id easy to
  // recognise in the log line.
  wave::WaveState ringing_call() {
    wave::WaveState w;
    w.phase = wave::WavePhase::Ringing;
    w.outgoing = false;
    w.call_id.fill(0xCA);
    w.last_offer_beat = now();
    return w;
  }
};

// The lease length depends on express_beats: with none seen the ring lasts 20 s, with one it lasts
// 3 s. The bound is inclusive. At 19.999 s the call is still there, and at 20.000 s it has been
// torn down once, cleared and logged.
TEST_F(CallDrains, AnUnansweredRingLapsesTwentySecondsAfterItsLastBeatOrThreeAfterAnExpressBeat) {
  struct Case {
    std::uint32_t beats;
    std::chrono::milliseconds lease;
    std::string line;
  };
  for (const Case& c : {Case{0, 20s, "no offer beat for 20s (0 express beat(s) seen)"},
                        Case{1, 3s, "no offer beat for 3s (1 express beat(s) seen)"}}) {
    SCOPED_TRACE(c.beats);
    // The log check below compares the whole list of lease lines, so a line left by the previous
    // case would make it fail.
    logging::clear_log();
    teardowns = 0;
    app->call = ringing_call();
    app->call->express_beats = c.beats;
    clock.advance(c.lease - 1ms);
    drain_wave_ring(*app, call);
    ASSERT_TRUE(app->call) << "one millisecond short of the lease";
    clock.advance(1ms);
    // Reset between the two drains, so that the redraw request seen below comes from the lapse and
    // not from something earlier.
    app->needs_redraw = false;
    drain_wave_ring(*app, call);
    EXPECT_FALSE(app->call);
    EXPECT_EQ(teardowns, 1);
    EXPECT_TRUE(app->needs_redraw);
    const std::string want =
        "WAVE: ring lease lapsed \u2014 " + c.line + ", origin stopped (id cacacacacacacacacacacacacacacaca)";
    EXPECT_EQ(testing::log_lines_starting("WAVE: ring lease"), std::vector<std::string>{want});
  }
}

// An offer beat needs two things: a full second since last_offer_beat and a lane key. The test
// withholds both, then just the key, then neither, and last drains again without moving the clock.
TEST_F(CallDrains, OurOwnDialFiresAnOfferBeatEachSecondWhileItHasItsLaneKey) {
  types::Contact peer;
  peer.identity_key = filled(0x77);
  // A blank contact goes in first, so the peer sits at index 1. The index expected below then has
  // to come from matching peer_party with an identity key, not from taking the first contact.
  app->contacts.push_back(types::Contact{});
  app->contacts.push_back(peer);
  wave::WaveState w;
  w.phase = wave::WavePhase::Outgoing;
  w.outgoing = true;
  w.origin = true;
  w.peer_party = filled(0x77);
  w.call_id.fill(0x0D);
  w.offer_value = filled(0x0F);
  w.last_offer_beat = now();
  app->call = w;

  clock.advance(999ms);
  drain_wave_ring(*app, call);
  EXPECT_TRUE(fired.empty()) << "no lane key, and under a second";
  clock.advance(1ms);
  drain_wave_ring(*app, call);
  EXPECT_TRUE(fired.empty()) << "no lane key";

  // The clock does not move here, yet the beat goes out. The drain that found no key therefore
  // left last_offer_beat alone; had it stamped the time, this call would have to wait another
  // second.
  app->call->offer_lane_key = filled(0x1A);
  drain_wave_ring(*app, call);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].first, 1u);
  const ExpressFire& f = fired[0].second;
  EXPECT_EQ(conv::call_signal_kind(f.signal), conv::CallSignalKind::offer);
  EXPECT_EQ(f.signal.id, w.call_id);
  // The offer keeps the call's own id and offer value from beat to beat, while dev names this
  // device by its signing key.
  EXPECT_EQ(f.signal.nonce, w.offer_value);
  EXPECT_EQ(f.signal.dev, app->services->device_keys()->ed25519_public_key());
  EXPECT_EQ(f.lane_key, filled(0x1A));
  EXPECT_EQ(app->call->last_offer_beat, now());
  // No time has passed since the beat just sent, so the new last_offer_beat holds this one back.
  drain_wave_ring(*app, call);
  EXPECT_EQ(fired.size(), 1u) << "the next beat a second later";
  EXPECT_TRUE(app->call) << "a dial does not lapse here";
}

// beam_armed is a wish that waits for its moment. Without a call it is dropped. While the call
// rings, while the engine is not yet running, or while a beam already runs, it stays set. Once the
// call is active with its engine running and no beam, it is cleared and the beam is toggled. The
// toggle count is read at the end, so the single toggle covers all the steps together.
TEST_F(CallDrains, AnArmedBeamStartsOnceTheCallsEngineRunsInMedia) {
  app->beam_armed = true;
  drain_beam_armed(*app, call);
  EXPECT_FALSE(app->beam_armed) << "no call: disarmed";

  app->beam_armed = true;
  app->call = ringing_call();
  drain_beam_armed(*app, call);
  EXPECT_TRUE(app->beam_armed);
  app->call->phase = wave::WavePhase::Active;
  drain_beam_armed(*app, call);
  EXPECT_TRUE(app->beam_armed) << "in media, engine not running";
  app->call->engine_running = true;
  // With a beam already running, a toggle would switch it off, so the drain has to leave both the
  // beam and the armed flag as they are.
  app->call->beam_running = true;
  drain_beam_armed(*app, call);
  EXPECT_TRUE(app->beam_armed) << "already beaming";
  app->call->beam_running = false;
  drain_beam_armed(*app, call);
  EXPECT_FALSE(app->beam_armed);
  EXPECT_EQ(beam_toggles, 1);
}

TEST_F(CallDrains, AFinishedRingToneIsReleased) {
  app->ring_tone.emplace();
  app->ring_tone_shown = true;
  call_housekeeping(*app, call);
  EXPECT_TRUE(app->ring_tone);
  EXPECT_TRUE(app->needs_redraw);
  // Setting the shared finished flag stands for the end of playback. Until then housekeeping keeps
  // the tone; afterwards it releases the tone and clears ring_tone_shown with it.
  app->ring_tone->finished->store(true);
  call_housekeeping(*app, call);
  EXPECT_FALSE(app->ring_tone);
  EXPECT_FALSE(app->ring_tone_shown);
}

// Recovery needs an identity seed and a vault bound to that identity. SetUp provides both and
// points folder at the sandbox's runtime directory, where the spool files are looked for. A test
// then writes spool files and, where wanted, their vault entries, and lets call_housekeeping sort
// them.
class SpoolRecovery : public CallDrains {
 protected:
  void SetUp() override {
    CallDrains::SetUp();
    vault = open_bound(store);
    app->storage = vault.vault;
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    // The store is cached under the same id that becomes the current identity on the next line,
    // and open_bound uses that id too. With different ids the recovery would not find the entries
    // the tests write.
    app->services->cache_store_for_identity(vault.vault, filled(0x02));
    app->services->set_current_identity(filled(0x02));
    auto dir = platform::runtime_dir();  // the sandbox's XDG_RUNTIME_DIR
    ASSERT_TRUE(dir) << dir.error();
    folder = *dir;
    app->call_seams.spawn_keep_transcode = [this](AppState&, const fs::path& p, const base::Bytes& entry,
                                                  std::optional<std::thread> engine) {
      EXPECT_FALSE(engine) << "a spool a crash left has no engine writing it";
      kept.push_back({p, entry});
    };
  }
  // The stream is a temporary and closes at the end of its statement, so the file is complete on
  // disk before the path is returned.
  fs::path spool(const std::string& digits) {
    const fs::path p = folder / ("wavespool-" + digits + ".tmp");
    std::ofstream(p) << "pcm";
    return p;
  }
  // Opens a handle over the given store and binds it to the test identity. EXPECT is used because
  // ASSERT needs a function that returns void.
  static yelb::MemoryVaultHandle open_bound(std::shared_ptr<yelb::MemoryStore> over) {
    yelb::MemoryVaultHandle h = yelb::open_memory_vault(std::move(over));
    EXPECT_TRUE(h.vault->set_identity(filled(0x02)));
    return h;
  }
  // Written by another handle over the same store, as an earlier run left it.
  void register_spool(const std::string& digits, std::size_t size) {
    yelb::MemoryVaultHandle writer = open_bound(store);
    ASSERT_TRUE(writer.vault->put(writer.vault->named_key("wave.spool." + digits), base::Bytes(size, 0x5A)));
  }
  // The store is shared by the handles opened over it and the fixture keeps its own reference, so
  // an entry outlives the short-lived writer that put it there.
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle vault;
  fs::path folder;
  std::vector<std::pair<fs::path, base::Bytes>> kept;
};

// The file name and the size of the vault entry decide what happens. A 16-digit spool with a
// 72-byte entry is handed to the keep. One with no entry, or with an entry of 71 bytes, is
// deleted. A file with four digits, or with another name pattern, is not treated as a spool at
// all.
TEST_F(SpoolRecovery, ASpoolWithItsEntryIsKeptOneWithoutIsRemovedAndOthersAreLeftAlone) {
  const fs::path registered = spool("00112233aabbccdd");
  register_spool("00112233aabbccdd", 72);
  const fs::path stray = spool("0123456789abcdef");
  const fs::path short_entry = spool("fedcba9876543210");
  register_spool("fedcba9876543210", 71);
  const fs::path four = folder / "wavespool-abcd.tmp";
  std::ofstream(four) << "x";
  const fs::path other = folder / "pigeon-1.spool";
  std::ofstream(other) << "x";

  app->spools_recovered = false;
  call_housekeeping(*app, call);
  EXPECT_TRUE(app->spools_recovered);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, registered);
  EXPECT_EQ(kept[0].second, base::Bytes(72, 0x5A));
  EXPECT_TRUE(fs::exists(registered)) << "the keep takes it from here";
  EXPECT_FALSE(fs::exists(stray));
  EXPECT_FALSE(fs::exists(short_entry));
  EXPECT_TRUE(fs::exists(four));
  EXPECT_TRUE(fs::exists(other));
  const auto removed = testing::log_lines_starting("WAVE: stray spool");
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(testing::log_lines_starting("WAVE: recovering"),
            std::vector<std::string>{"WAVE: recovering orphaned wave spool (00112233aabbccdd) \u2014 the crash interrupted "
                                     "its keep; transcoding now"});

  // Once per run.
  spool("0000000000000000");
  call_housekeeping(*app, call);
  EXPECT_TRUE(fs::exists(folder / "wavespool-0000000000000000.tmp"));
}

TEST_F(SpoolRecovery, WaitsForTheIdentitysStore) {
  const fs::path stray = spool("0123456789abcdef");
  // Without the seed the sweep must not run and must not mark itself done. If it did, spools would
  // be judged without their entries, or would not be looked at later when the seed arrives.
  app->identity.user_identity_seed.reset();
  call_housekeeping(*app, call);
  EXPECT_FALSE(app->spools_recovered);
  EXPECT_TRUE(fs::exists(stray));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  call_housekeeping(*app, call);
  EXPECT_FALSE(fs::exists(stray));
}

// A vault that fails to answer is not a vault that says the entry is absent.
TEST_F(SpoolRecovery, AnEntryTheVaultCannotReadKeepsTheRecording) {
  const fs::path recording = spool("0123456789abcdef");
  // The entry is present at its full 72 bytes, so the failing read is the one thing that keeps
  // this spool from being transcoded.
  register_spool("0123456789abcdef", 72);
  // The fault is planned on the handle that app->storage reads through. The recovery has to keep
  // the file, start no transcode, and log the reason the vault gave.
  vault.service->plan(yelb::Fault::error(yelb::RequestKind::get, "block 7 unreadable"));
  call_housekeeping(*app, call);
  EXPECT_TRUE(fs::exists(recording));
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(testing::log_lines_starting("WAVE: stray spool").empty());
  const auto lines = testing::log_lines_starting("WAVE: spool ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("wavespool-0123456789abcdef.tmp kept"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("block 7 unreadable"), std::string::npos) << lines[0];
}

// Verdicts are sent into the worker channel as a consensus worker would send them. app points at
// the fixture's own time_base, so a test can read which samples the drain fed into it.
class ClockConsensusDrain : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->worker_channels.emplace();
    app->clock_time_base = &time_base;
  }
  void send(ClockVerdict v) { ASSERT_TRUE(app->worker_channels->clock_verdicts.tx.send(std::move(v))); }
  // A plain successful verdict. It carries no samples, which makes the drain build one itself, and
  // its 2 s uncertainty and 3 of 4 sources show up again in the expected log text.
  static ClockConsensus consensus(std::int64_t offset) {
    ClockConsensus c;
    c.offset = offset;
    c.uncertainty = 2 * kSecond;
    c.sources_used = 3;
    c.sources_total = 4;
    return c;
  }
  network::TimeBase time_base{clock};
  StatusCall call;
};

TEST_F(ClockConsensusDrain, TheBannerRisesPastThirtySecondsEitherWay) {
  struct Case {
    std::int64_t offset;
    bool banner;
    std::int64_t seconds;
  };
  const std::int64_t thirty = kClockBannerTicks;
  // The limit is strict: exactly thirty seconds raises nothing, one tick more does. The shown
  // seconds are cut towards zero, so one tick beyond minus thirty reads -30 and not -31. The last
  // case follows raised banners, so it also shows that a small offset takes the banner down while
  // clock_banner_offset is still updated.
  for (const Case& c : {Case{thirty, false, 30}, Case{thirty + 1, true, 30}, Case{-thirty - 1, true, -30},
                        Case{63'918'352'170, true, 45}, Case{kSecond, false, 1}}) {
    SCOPED_TRACE(c.offset);
    logging::clear_log();
    send(consensus(c.offset));
    take_clock_consensus(*app, call);
    EXPECT_EQ(app->clock_banner, c.banner);
    EXPECT_EQ(app->clock_banner_offset, c.seconds);
    EXPECT_EQ(app->clock_verdict, (std::pair<std::int64_t, std::int64_t>{c.offset, 2 * kSecond}));
    const auto raised = testing::log_lines_starting("Clock: system clock off by");
    if (c.banner) {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0], "Clock: system clock off by " + std::to_string(network::ticks_to_ms(c.offset)) +
                               " ms \u2014 raising banner (warn only, not corrected)");
    } else {
      EXPECT_TRUE(raised.empty());
    }
  }
  // The log is cleared at the start of each pass, so what is left here belongs to the last case,
  // an offset of one second.
  EXPECT_EQ(testing::log_lines_starting("Clock: vorsk"),
            std::vector<std::string>{"Clock: vorsk consensus offset = 1000 ms (\u00b12000 ms, 3/4 sources)"});
}

// Both queued verdicts are taken in one call and the later one wins: -60 s followed by +1 s leaves
// no banner. An error is different from a small offset, because it must not lower a banner that an
// earlier success raised.
TEST_F(ClockConsensusDrain, TwoResultsInOneCallTheSecondDecidesAndAnErrorChangesNothing) {
  send(consensus(-kClockBannerTicks * 2));
  send(consensus(kSecond));
  take_clock_consensus(*app, call);
  EXPECT_FALSE(app->clock_banner);
  send(consensus(kClockBannerTicks * 2));
  take_clock_consensus(*app, call);
  ASSERT_TRUE(app->clock_banner);
  // Taken before the error is sent, to show that a failed consensus adds nothing to the time base.
  const auto window = time_base.window();
  send(std::unexpected(std::string(kNoVorskTime)));
  take_clock_consensus(*app, call);
  EXPECT_TRUE(app->clock_banner);
  EXPECT_EQ(app->clock_banner_offset, 60);
  EXPECT_EQ(time_base.window(), window);
  EXPECT_EQ(testing::log_lines_starting("Clock: consensus unavailable"),
            std::vector<std::string>{"Clock: consensus unavailable (vorsk-time not available on this platform) \u2014 banner "
                                     "unchanged"});
}

TEST_F(ClockConsensusDrain, AConsensusWithoutSamplesFeedsOneSyntheticSample) {
  clock.advance(5s);
  ClockConsensus c = consensus(7 * kSecond);
  c.measured_at = static_cast<std::uint64_t>(qxd::OrvenTime::now(clock));
  send(c);
  take_clock_consensus(*app, call);
  const auto window = time_base.window();
  ASSERT_EQ(window.size(), 1u);
  // The test clock has not moved since the drain ran, so this reading equals the one the drain
  // used for its sample.
  const std::int64_t local = time_base.mono_ticks();
  EXPECT_EQ(window[0].mono, local);
  // measured_at plus the offset is the corrected time. Taking away the monotonic ticks gives the
  // offset the time base needs. The delay is twice the uncertainty, here 2 x 2 s = 4 s.
  EXPECT_EQ(window[0].offset, static_cast<std::int64_t>(c.measured_at) + c.offset - local);
  EXPECT_EQ(window[0].delay, 2 * c.uncertainty);
  ASSERT_TRUE(time_base.fit());

  // With samples they go in as they are.
  ClockConsensus with = consensus(0);
  // The window grows from one to two, not three, so a verdict that brings samples gets no
  // synthetic one besides.
  with.samples = {{local + 10, 123, 456}};
  send(with);
  take_clock_consensus(*app, call);
  EXPECT_EQ(time_base.window().size(), 2u);
}

// A wave that starts asks for a fresh consensus only on a stale fit: one
// that a re-verify is waiting on, or one whose last consensus failed.
TEST_F(ClockConsensusDrain, TheFitIsStaleWhileAReVerifyIsOutAndAfterAFailure) {
  app->online = true;
  EXPECT_FALSE(app->clock_fit_stale);
  reverify_clock(*app, call);
  EXPECT_TRUE(app->clock_fit_stale) << "asked, not yet answered";
  // Empties the channel of whatever the request put there, so that the verdict sent next is the
  // one that decides.
  while (app->worker_channels->clock_verdicts.rx.try_recv()) {
  }
  send(consensus(kSecond));
  take_clock_consensus(*app, call);
  EXPECT_FALSE(app->clock_fit_stale);
  clock.advance(10min);
  // Ten minutes is short of the hour, so nothing is asked and the fit stays fresh. After this it
  // is the failed verdict alone that makes it stale.
  reverify_clock(*app, call);
  EXPECT_FALSE(app->clock_fit_stale) << "not due yet";
  send(std::unexpected(std::string(kNoVorskTime)));
  take_clock_consensus(*app, call);
  EXPECT_TRUE(app->clock_fit_stale);
  send(consensus(kSecond));
  take_clock_consensus(*app, call);
  EXPECT_FALSE(app->clock_fit_stale);
}

TEST_F(ClockConsensusDrain, ReVerifiesHourlyAfterAJumpAndNeverOffline) {
  // Counts the requests by the verdicts they leave in the channel and empties it, so a count
  // covers what came since the previous one. The log count below is not reset and adds up over the
  // test.
  const auto requests = [&] {
    std::size_t n = 0;
    while (app->worker_channels->clock_verdicts.rx.try_recv()) ++n;
    return n;
  };
  const auto lines = [] { return testing::log_lines_starting("Clock: re-verifying").size(); };
  app->online = false;
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 0u);
  EXPECT_FALSE(app->clock_anchors) << "offline: the anchors stay as they were";

  app->online = true;
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 1u) << "never verified";
  // The hour is inclusive: 3599 s after the first request nothing is asked, and one second later
  // the next request goes out.
  clock.advance(3599s);
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(lines(), 1u);
  clock.advance(1s);
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(lines(), 2u);

  // The wall clock set back an hour right after an hourly request.
  clock.advance(1s);
  // Between the two calls the monotonic clock gains 1 s while the wall clock ends 3599 s behind,
  // an hour of disagreement. That counts as a jump and asks at once, although the hourly request
  // has just been made. Both anchors then move to the present, which keeps the next call quiet.
  clock.set_wall(clock.wall_now() - 1h);
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 1u);
  ASSERT_TRUE(app->clock_anchors);
  EXPECT_EQ(app->clock_anchors->wall, clock.wall_now());
  EXPECT_EQ(app->clock_anchors->mono, clock.monotonic_now());
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 0u) << "one jump, one request";

  // Offline, neither the hour nor a jump asks, and the anchors stay.
  app->online = false;
  clock.advance(2h);
  clock.set_wall(clock.wall_now() + 3h);
  // A copy, to compare with after the call. If the anchors moved while offline, the jump would be
  // absorbed without a request ever having been made for it.
  const ClockAnchors before = *app->clock_anchors;
  reverify_clock(*app, call);
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(app->clock_anchors->wall, before.wall);
}

// The clock verdicts are the drain's: the tick's worker results leave them to it.
TEST_F(ClockConsensusDrain, TheDrainTakesTheVerdictsWhateverTheGate) {
  // One tick past the limit, so the banner shows that the verdict was taken during an ordinary
  // status update, and the empty channel shows that it was consumed there.
  send(consensus(kClockBannerTicks + 1));
  check_status_updates(*app);
  EXPECT_TRUE(app->clock_banner);
  EXPECT_FALSE(app->worker_channels->clock_verdicts.rx.try_recv());
}

}  // namespace
}  // namespace qorvat::ui
