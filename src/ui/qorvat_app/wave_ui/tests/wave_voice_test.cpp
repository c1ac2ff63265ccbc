// A call's voice heard both ways through the program's own start-up: two
// friends on 127.0.0.1, each with its network thread on a socket that loses
// every tenth media datagram it sends. B answers A's call; each microphone
// (the device side's capture chunks) carries two tones of its own, and each
// side's playback (the render frames the device side would play) carries the
// other's two tones as they were sent, every lost datagram rebuilt from the
// repair symbol two windows later. The engines run on their own threads but on
// a paced clock: each pass runs at a time the test chose.

#include <opus.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include <gtest/gtest.h>

#include "call_friends.hpp"

#include "base/testing/eventually.hpp"
#include "base/testing/goertzel.hpp"
#include "lossy_network.hpp"
#include "paced_clock.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"
#include "qorvat/wave/window_ages.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
namespace conv = conversation;
namespace calls = ui::wave_ui;
using wave::WavePhase;

// Every media datagram a peer's socket was asked to send, and how many it lost.
struct Sent {
  std::mutex mu;
  std::vector<base::Bytes> media;
  std::size_t lost = 0;
};

struct Tones {
  double low, high;
};

// A's tones and B's, apart from each other's.
const std::map<std::uint8_t, Tones> kTones = {{0x61, {440, 1900}}, {0x62, {620, 2500}}};

std::vector<float> floats(std::span<const std::int16_t> x) { return {x.begin(), x.end()}; }

double tone_power(std::span<const std::int16_t> x, double hz) {
  const std::vector<float> f = floats(x);
  return base::testing::goertzel(f, hz) / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

class WaveVoice : public PeerAppsTest {
 protected:
  void starting(Peer& p) override {
    Sent& out = sent[p.tag];
    p.app->network_starter = lossy_network_starter(
        [&out](network::pt::testing::LossySocket& socket) {
          socket.outgoing.drop_if = [&out](base::ByteView d, const network::SocketAddr&) {
            if (d.empty() || d[0] != wave::kMediaKind) return false;
            const std::scoped_lock lock(out.mu);
            out.media.emplace_back(d.begin(), d.end());
            const bool lost = out.media.size() % 10 == 0;
            if (lost) ++out.lost;
            return lost;
          };
        },
        &paced);
  }

  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      ready_for_calls(*p, [this, p]() -> std::expected<std::filesystem::path, std::string> {
        return root() / ("run-" + std::to_string(p->tag));
      });
      p->app->call_seams.engine_clock = &paced;
    }
  }
  // A failed step must not leave an engine waiting for time that never comes.
  void TearDown() override {
    paced.run_free();
    PeerAppsTest::TearDown();
  }

  bool until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }
  static bool logged(std::string_view prefix, std::size_t n) {
    return base::testing::eventually([&] { return log_lines_starting(std::string(prefix)).size() >= n; });
  }

  // One 5 ms chunk of `p`'s two tones, as the device side hands it over.
  void capture(Peer& p, std::int64_t k, std::int64_t hal_start) {
    const Tones tones = kTones.at(p.tag);
    wave::CaptureChunk chunk;
    chunk.frame_position = k * static_cast<std::int64_t>(wave::kFrameSamples);
    chunk.hal_time = hal_start + wave::samples_to_ticks(chunk.frame_position);
    for (std::size_t i = 0; i < wave::kFrameSamples; ++i) {
      const double t = static_cast<double>(chunk.frame_position + static_cast<std::int64_t>(i)) / 48'000.0;
      const double v = 1500 * std::sin(2 * std::numbers::pi * tones.low * t) +
                       1000 * std::sin(2 * std::numbers::pi * tones.high * t);
      chunk.samples.push_back(static_cast<std::int32_t>(std::lround(256 * v)));
    }
    p.app->services->audio_bridge().push_capture_chunk(std::move(chunk));
  }

  // What `p`'s playback holds, from its first frame on.
  struct Played {
    std::int64_t start = 0;
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
  };
  static Played playback(Peer& p) {
    wave::AudioBridge& bridge = p.app->services->audio_bridge();
    Played out;
    const wave::RenderQueueStats stats = bridge.render_queue_stats();
    EXPECT_EQ(stats.late, 0u);
    const std::optional<std::int64_t> start = bridge.render_start(1);
    if (!start) return out;
    out.start = *start;
    out.samples.resize(stats.queued * wave::kFrameSamples);
    std::vector<wave::RenderFrame> frames;
    bridge.pull_render(*start, out.samples, frames);
    out.frames = frames.size();
    return out;
  }

  // Everything `p` asked its socket to send, lost ones too, opened with the
  // call's keys and decoded in order by a fresh decoder: the sound as sent,
  // from its first window's position on (its frame number widened around
  // `near`, a position of the same call).
  Played as_sent(Peer& p, std::int64_t near) {
    Played out;
    const bool offerer = &p == &a;
    wave::WaveKey chain = wave::derive_call_keys(p.app->call->wave_secret->span(), !offerer).media_rx;
    OpusDecoder* decoder = opus_decoder_create(48'000, 1, nullptr);
    const std::scoped_lock lock(sent[p.tag].mu);
    for (const base::Bytes& d : sent[p.tag].media) {
      auto opened = wave::open_wave_datagram(chain, d);
      EXPECT_TRUE(opened);
      if (!opened) continue;
      const auto media = wave::parse_media_payload(opened->payload);
      EXPECT_TRUE(media);
      if (!media) continue;
      if (out.frames == 0) out.start = wave::widen_frame(media->window_id, wave::floor_frame(near)) * 240;
      for (std::size_t f = 0; f < wave::FRAMES_PER_DATAGRAM[media->tier]; ++f) {
        const auto frame = wave::window_frame(media->window, media->tier, f);
        std::array<std::int16_t, 240> pcm{};
        EXPECT_EQ(opus_decode(decoder, frame->data(), static_cast<opus_int32>(frame->size()), pcm.data(), 240, 0),
                  240);
        out.samples.insert(out.samples.end(), pcm.begin(), pcm.end());
        ++out.frames;
      }
    }
    opus_decoder_destroy(decoder);
    return out;
  }

  PacedClock paced{clock};
  std::map<std::uint8_t, Sent> sent;
  Peer a, b;
};

TEST_F(WaveVoice, EachSideHearsTheOthersTwoTonesWithEverySingleLossRepaired) {
  calls::dial_wave(*a.app, 0);
  ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; }));
  calls::answer_wave(*b.app);
  ASSERT_TRUE(until([&] { return a.app->call && a.app->call->phase == WavePhase::Active; }));
  ASSERT_TRUE(paced.asleep(2)) << "both engines came up and rest until the clock moves";
  ASSERT_EQ(log_lines_starting("WAVE: engine up — ").size(), 2u);

  // Four seconds of both microphones, a pass of each engine every 5 ms.
  const std::int64_t hal_start = qxd::OrvenTime::now(clock);
  for (std::int64_t k = 0; k < 800; ++k) {
    for (Peer* p : {&a, &b}) capture(*p, k, hal_start);
    const std::uint64_t sleeps = paced.sleeps();
    paced.advance(5ms);
    ASSERT_TRUE(paced.slept(sleeps + 2)) << "both engines ran their pass at " << k;
    if (k % 10 == 0) {
      for (Peer* p : {&a, &b}) p->app->tick(p->ctx);
    }
  }
  // The last windows on their way are not needed: the middle of the call is compared.
  for (Peer* speaker : {&a, &b}) {
    Peer& listener = speaker == &a ? b : a;
    SCOPED_TRACE("from " + std::to_string(speaker->tag));
    {
      const std::scoped_lock lock(sent[speaker->tag].mu);
      ASSERT_GE(sent[speaker->tag].lost, 10u) << "one in ten of the speaker's media datagrams was lost";
    }
    const Played heard = playback(listener);
    const Played said = as_sent(*speaker, heard.start);
    ASSERT_GE(said.frames, 700u);
    // Two seconds of sound from half a second after the first window, where
    // both hold them.
    const std::int64_t from = said.start + 24'000;
    ASSERT_GE(from, heard.start);
    ASSERT_GE(heard.samples.size(), static_cast<std::size_t>(from - heard.start) + 96'000);
    const auto h = std::span<const std::int16_t>(heard.samples).subspan(static_cast<std::size_t>(from - heard.start),
                                                                        96'000);
    const auto s = std::span<const std::int16_t>(said.samples).subspan(24'000, 96'000);
    const Tones tones = kTones.at(speaker->tag);
    const Tones own = kTones.at(listener.tag);
    for (double hz : {tones.low, tones.high}) {
      SCOPED_TRACE(hz);
      EXPECT_NEAR(10 * std::log10(tone_power(h, hz) / tone_power(s, hz)), 0.0, 1.0);
      EXPECT_GT(tone_power(h, hz), 100 * tone_power(h, own.low)) << "the listener's own tone is not played back";
      EXPECT_GT(tone_power(h, hz), 100 * tone_power(h, own.high));
    }
  }

  paced.run_free();
  calls::hangup_wave(*a.app);
  ASSERT_TRUE(until([&] { return !b.app->call; })) << "B hears the hang-up";
  ASSERT_TRUE(logged("WAVE: engine down — ", 2));
  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(int(p->tag));
    const std::optional<wave::WaveSummary> summary = p->app->services->last_wave().get();
    ASSERT_TRUE(summary);
    EXPECT_GE(summary->windows_total, 50u) << "the peer's windows opened";
    EXPECT_EQ(summary->windows_lost, 0u) << "every single loss was rebuilt";
  }
  for (const std::string& line : log_lines_starting("WAVE: engine down — ")) {
    EXPECT_NE(line.find(", 0 windows lost,"), std::string::npos) << line;
  }
  const std::vector<std::string> tallies = log_lines_starting("WAVE: rx tally — ");
  ASSERT_EQ(tallies.size(), 2u);
  for (const std::string& line : tallies) {
    EXPECT_NE(line.find("parse-drop 0, open-drop 0, shape-drop 0, decoded "), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace qorvat::testing
