// The SDL2 audio device under its dummy driver, through the device side as
// the program runs it: it opens, plays what the bridge queues, captures, and
// closes. The test waits for the device's callbacks, never for a time.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "qorvat/platform/audio/audio_device.hpp"

namespace qorvat::platform::audio {
namespace {

// What the device's callbacks did, for the test to wait on.
struct Seen {
  std::mutex mu;
  std::condition_variable cv;
  int played = 0;
  int captured = 0;

  // Takes the counter as a pointer to member, so both directions share the locking and the
  // wake-up.
  void count(int Seen::*field) {
    std::lock_guard lock(mu);
    ++(this->*field);
    cv.notify_all();
  }
  // Waits for `enough`; the deadline only ends a test whose device never runs.
  template <class Pred>
  bool wait(Pred enough) {
    std::unique_lock lock(mu);
    // `enough` runs with the mutex held, so it may read both counters together. The result is
    // false if the deadline passes with the condition still unmet.
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return enough(*this); });
  }
};

// An audio host whose streams tell `seen` about every callback.
class ObservedHost : public AudioHost {
 public:
  // Keeps only a reference to `seen`, which therefore has to outlive the host and its streams.
  ObservedHost(std::unique_ptr<AudioHost> inner, Seen& seen) : inner_(std::move(inner)), seen_(seen) {}
  std::unique_ptr<HostThread> spawn(std::string name, std::function<void()> body) override {
    return inner_->spawn(std::move(name), std::move(body));
  }
  std::string driver() const override { return inner_->driver(); }
  std::vector<std::string> device_names(Direction d) override { return inner_->device_names(d); }
  std::optional<std::string> default_device(Direction d) override { return inner_->default_device(d); }
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_playback(const std::string& name,
                                                                       PlaybackFill fill) override {
    return inner_->open_playback(name, [this, fill = std::move(fill)](std::span<std::int16_t> out) {
      // The real callback runs first and is counted afterwards. Once the test sees six played
      // buffers, the bridge has finished its work for all six.
      fill(out);
      seen_.count(&Seen::played);
    });
  }
  std::expected<std::unique_ptr<AudioStream>, AudioError> open_capture(const std::string& name,
                                                                      CaptureTake take) override {
    return inner_->open_capture(name, [this, take = std::move(take)](std::span<const std::int32_t> in) {
      // Same order as for playback: a counted capture has already reached the bridge.
      take(in);
      seen_.count(&Seen::captured);
    });
  }

 private:
  std::unique_ptr<AudioHost> inner_;
  Seen& seen_;
};

class DummyDriver : public testing::Test {
 protected:
  // SDL reads this variable when its audio subsystem starts, so it has to be set before the device
  // opens its host. TearDown removes it so that later tests are not affected.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(DummyDriver, TheDeviceSideOpensPlaysCapturesAndCloses) {
  auto bridge = std::make_shared<wave::AudioBridge>();
  Seen seen;
  // Every reading moves the clock on by 1000 ticks, so time rises without a real clock; the atomic
  // allows readings from different threads.
  std::atomic<std::int64_t> ticks{0};
  AudioDevice device(
      bridge, [&] { return ticks.fetch_add(1000); },
      [&]() -> std::expected<std::unique_ptr<AudioHost>, AudioError> {
        auto host = open_sdl_audio_host();
        if (!host) return std::unexpected(host.error());
        return std::make_unique<ObservedHost>(std::move(*host), seen);
      });
  // Queued before the device starts, at positions 0, 240 and 480, so the frames are waiting when
  // the first callback asks for samples.
  for (int i = 0; i < 3; ++i) bridge->push_render_frame(i * 240, std::vector<std::int16_t>(240, 1000));
  device.start();
  // Blocks until the first attempt to open is over; everything below needs an open device, so a
  // failure ends the test here.
  ASSERT_TRUE(device.wait_first_open());

  // Copied now because stopping the device clears the label in the bridge.
  const std::string route = bridge->audio_route_label();
  EXPECT_FALSE(route.empty()) << "the dummy driver names its device";
  EXPECT_FALSE(bridge->audio_input_label().empty());
  EXPECT_EQ(bridge->take_ui_audio_events().route, route) << "the route the device opened on, for the settings";

  // Six played buffers have to be enough to drain the three queued frames, and two captured ones
  // to fill at least one chunk.
  ASSERT_TRUE(seen.wait([](const Seen& s) { return s.played >= 6 && s.captured >= 2; }));
  const wave::RenderQueueStats stats = bridge->render_queue_stats();
  EXPECT_EQ(stats.queued, 0u) << "the queued frames were played";
  // Only lower bounds are possible from here on, since the device keeps running while the test
  // reads the bridge.
  EXPECT_GE(bridge->render_log_size(), 3u);
  EXPECT_GE(bridge->take_output_latency().count, 6);
  const auto chunks = bridge->take_capture_chunks();
  ASSERT_FALSE(chunks.empty());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].samples.size(), wave::kFrameSamples);
    // Positions start at 0 and rise by one frame per chunk, so a lost or doubled chunk would show.
    EXPECT_EQ(chunks[i].frame_position, static_cast<std::int64_t>(i * wave::kFrameSamples));
  }

  device.stop();
  EXPECT_EQ(bridge->audio_route_label(), "") << "closed";
  EXPECT_EQ(bridge->audio_input_label(), "");
  device.stop();  // a second stop changes nothing
}

TEST(AudioDeviceStart, WithoutADriverNothingOpensAndTheBridgeKeepsItsStart) {
  auto bridge = std::make_shared<wave::AudioBridge>();
  // The host factory itself fails, so the device never has anything to open a stream on.
  AudioDevice device(bridge, [] { return std::int64_t{0}; },
                     [] { return std::unexpected(AudioError{AudioError::Kind::no_driver, "no driver here"}); });
  device.start();
  // The wait has to end with false in this case too; a start that fails must not leave the waiter
  // blocked.
  EXPECT_FALSE(device.wait_first_open());
  EXPECT_EQ(bridge->audio_route_label(), "");
  EXPECT_FALSE(bridge->take_ui_audio_events().route);
  // Stopping has to work even though no host was ever opened.
  device.stop();
}

}  // namespace
}  // namespace qorvat::platform::audio
