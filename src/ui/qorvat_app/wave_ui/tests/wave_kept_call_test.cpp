// An ended call is kept through the program's own start-up: two friends on
// 127.0.0.1, each with its network thread and its engine thread; one of A's
// media datagrams never reaches B; after the hang-up each side's engine
// drains, its "wave-keep" thread joins it, reads the spool, stores the kept
// recording in the vault and reports on the one keep result channel, which
// the tick takes in as the call's recording row.

#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <numbers>

#include <gtest/gtest.h>

#include "call_friends.hpp"

#include "base/testing/eventually.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

namespace conv = conversation;
namespace calls = ui::wave_ui;
using wave::WavePhase;

class KeptCall : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      ready_for_calls(*p, [this, p]() -> std::expected<std::filesystem::path, std::string> {
        return spool_folder(*p);
      });
    }
    // The fifth media datagram A's engine sends is lost on the way.
    a.app->call_seams.media_send = [this, send = a.app->services->wave_datagram_send()](base::Bytes bytes,
                                                                                       const wave::SocketAddr& to) {
      if (!bytes.empty() && bytes[0] == wave::kMediaKind && media_sent.fetch_add(1) == 4) {
        dropped.store(true);
        return true;
      }
      return send(std::move(bytes), to);
    };
  }

  std::filesystem::path spool_folder(const Peer& p) { return root() / ("run-" + std::to_string(p.tag)); }
  bool until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }

  void answered_call() {
    calls::dial_wave(*a.app, 0);
    ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; }));
    calls::answer_wave(*b.app);
    ASSERT_TRUE(until([&] { return a.app->call && a.app->call->phase == WavePhase::Active; }));
  }

  // The last `n` 5 ms chunks of a sine of `hz`, as the audio device hands them to the bridge.
  void capture(Peer& p, double hz, int n) {
    const std::int64_t start = network::process_time_base().now_ticks() -
                               wave::samples_to_ticks(n * static_cast<std::int64_t>(wave::kFrameSamples));
    std::int64_t& at = positions[p.tag];
    for (int c = 0; c < n; ++c) {
      wave::CaptureChunk chunk;
      chunk.frame_position = at;
      chunk.hal_time = start + wave::samples_to_ticks(c * static_cast<std::int64_t>(wave::kFrameSamples));
      for (std::size_t i = 0; i < wave::kFrameSamples; ++i) {
        const double t = static_cast<double>(at + static_cast<std::int64_t>(i)) / 48'000.0;
        chunk.samples.push_back(static_cast<std::int32_t>(std::lround(256.0 * 4000.0 * std::sin(2 * std::numbers::pi * hz * t))));
      }
      at += static_cast<std::int64_t>(wave::kFrameSamples);
      p.app->services->audio_bridge().push_capture_chunk(std::move(chunk));
    }
  }

  // The recording row of a call this side kept (the friend's own comes over as theirs).
  static const conv::MessageRow* recording_row(Peer& p) {
    for (const conv::MessageRow& r : conversation_of(p).rows) {
      if (r.is_outgoing && r.file && r.file->file_role == ui::kCallRecordingRole) return &r;
    }
    return nullptr;
  }

  static void drain_seal_worker(Peer& p) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ready = done->get_future();
    ASSERT_TRUE(app::post_boxed_job(p.app->seal_worker, [done] { done->set_value(); }));
    ready.wait();
  }

  Peer a, b;
  std::map<std::uint8_t, std::int64_t> positions;
  std::atomic<int> media_sent{0};
  std::atomic<bool> dropped{false};
};

TEST_F(KeptCall, AHungUpCallIsKeptInTheVaultWithBothSidesOfIt) {
  answered_call();
  ASSERT_TRUE(base::testing::eventually([] { return log_lines_starting("WAVE: engine up").size() >= 2; }));
  const std::string entry = calls::spool_entry_name(a.app->call->call_id);
  const std::int64_t offer = a.app->call->offer_time;
  // A's sends go out as the engine paces them: the test waits until B has
  // heard A after the lost one.
  for (int round = 0; round < 50 && !dropped.load(); ++round) {
    const int before = media_sent.load();
    capture(a, 1000.0, 20);
    capture(b, 600.0, 20);
    ASSERT_TRUE(until([&] { return media_sent.load() > before; }));
  }
  ASSERT_TRUE(dropped.load()) << "one of A's media datagrams was lost";
  const int after_loss = media_sent.load();
  capture(a, 1000.0, 40);
  capture(b, 600.0, 40);
  ASSERT_TRUE(until([&] { return media_sent.load() >= after_loss + 4; })) << "A's voice goes on after the loss";

  clock.advance(std::chrono::seconds(2));
  calls::hangup_wave(*a.app);
  EXPECT_FALSE(a.app->call);
  ASSERT_TRUE(until([&] { return !b.app->call; })) << "B hears the hang-up";
  ASSERT_TRUE(until([&] { return recording_row(a) && recording_row(b); })) << "both sides kept the call";
  EXPECT_EQ(a.app->keep_pending, wave::kNoKeepPending);
  EXPECT_TRUE(a.app->keep_results.receiver()) << "the channel the first keep made stays for the next";
  EXPECT_EQ(log_lines_starting("WAVE: recording kept \u2014 ").size(), 2u);
  EXPECT_TRUE(log_lines_starting("WAVE: recording not kept").empty());

  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(int(p->tag));
    const conv::MessageRow& row = *recording_row(*p);
    EXPECT_EQ(row.ref_ts, offer + 1) << "the recording names its call row";
    const std::optional<std::array<std::uint8_t, 32>> seed = app::identity_seed_copy(*p->app);
    ASSERT_TRUE(seed);
    const std::optional<base::Bytes> blob = storage::load_blob_verified(*p->app->services, *seed, row.file->file_hash);
    ASSERT_TRUE(blob) << "the kept recording is in the vault";
    EXPECT_EQ(blob->size(), row.file->file_size);
    std::optional<wave::WaveRecordingView> view = wave::read_wave_recording(*blob);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->channels(), 2u) << "the local voice and the friend's";
    std::vector<double> energy(view->channels(), 0.0);
    std::uint64_t steps = 0;
    while (const std::optional<std::vector<std::int16_t>> step = wave::next_wave_step(*view)) {
      for (std::size_t i = 0; i < step->size(); ++i) energy[i % view->channels()] += double((*step)[i]) * (*step)[i];
      ++steps;
    }
    EXPECT_EQ(steps, view->slots);
    EXPECT_GT(energy[0], 0.0) << "the local voice was kept";
    EXPECT_GT(energy[1], 0.0) << "the friend's voice was kept";
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(spool_folder(*p), ec)) << "the spool went with the keep";
    drain_seal_worker(*p);
    auto held = p->app->storage->get_named(entry);
    ASSERT_TRUE(held);
    EXPECT_FALSE(*held) << "the register entry went with the keep";
  }
}

// An earlier run crashed mid-call: it left the call's spool (half a second of
// the friend's raw-tier voice) and its register entry. The next start's
// recovery hands it to the program's own keep, which makes the recording row
// and lets the file and the entry go.
TEST_F(KeptCall, ASpoolACrashLeftIsKeptByTheNextStart) {
  ui::QorvatApp& app = *a.app;
  const std::string digits = "00112233aabbccdd";
  const std::filesystem::path folder = spool_folder(a);
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / ("wavespool-" + digits + ".tmp");
  std::array<std::uint8_t, 32> raw_key{};
  raw_key.fill(0x3C);
  const base::Secret<32> key{std::span<const std::uint8_t, 32>(raw_key)};
  const std::int64_t offer = qxd::OrvenTime::now(clock) - 60 * wave::kOrvenTicksPerSecond;
  {
    auto writer = wave::SpoolWriter::create(base::posix_file_system(), path, key);
    ASSERT_TRUE(writer);
    for (std::uint64_t f = 0; f < 100; ++f) {
      wave::SpoolRecord r;
      r.flags = wave::kSpoolPcm;  // stream 0, raw tier
      r.stamp = static_cast<std::uint64_t>(offer) + f * wave::kOrvenTicksPerSecond / 200;
      for (std::size_t i = 0; i < wave::kWireFrameSamples; ++i) {
        const double t = static_cast<double>(f * wave::kWireFrameSamples + i) / 48'000.0;
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(6000.0 * std::sin(2 * std::numbers::pi * 440.0 * t))));
        r.payload.push_back(static_cast<std::uint8_t>(v));
        r.payload.push_back(static_cast<std::uint8_t>(v >> 8));
      }
      ASSERT_TRUE(wave::write_spool_record(*writer, r));
    }
  }
  const std::string entry = "wave.spool." + digits;
  ASSERT_TRUE(app.storage->put(app.storage->named_key(entry), calls::spool_register(key, app.contacts[0].identity_key, offer)));

  app.spools_recovered = false;
  ASSERT_TRUE(until([&] { return recording_row(a) != nullptr; })) << "the recovered spool was kept";
  EXPECT_EQ(log_lines_starting("WAVE: recovering orphaned wave spool (" + digits + ")").size(), 1u);
  EXPECT_EQ(log_lines_starting("WAVE: recording kept \u2014 ").size(), 1u);
  EXPECT_EQ(app.keep_pending, wave::kNoKeepPending);

  const conv::MessageRow& row = *recording_row(a);
  EXPECT_EQ(row.ref_ts, offer + 1) << "the recording names the call of the register entry";
  const std::optional<std::array<std::uint8_t, 32>> seed = app::identity_seed_copy(app);
  ASSERT_TRUE(seed);
  const std::optional<base::Bytes> blob = storage::load_blob_verified(*app.services, *seed, row.file->file_hash);
  ASSERT_TRUE(blob);
  std::optional<wave::WaveRecordingView> view = wave::read_wave_recording(*blob);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->channels(), 1u);
  EXPECT_EQ(view->slots, 50u) << "100 frames of 5 ms";
  double energy = 0;
  while (const std::optional<std::vector<std::int16_t>> step = wave::next_wave_step(*view)) {
    for (const std::int16_t s : *step) energy += double(s) * s;
  }
  EXPECT_GT(energy, 0.0) << "the spooled voice is in the recording";
  EXPECT_FALSE(std::filesystem::exists(path)) << "the spool went with the keep";
  drain_seal_worker(a);
  auto held = app.storage->get_named(entry);
  ASSERT_TRUE(held);
  EXPECT_FALSE(*held) << "the register entry went with the keep";
}

}  // namespace
}  // namespace qorvat::testing
