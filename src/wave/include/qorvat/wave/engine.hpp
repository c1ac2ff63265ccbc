#pragma once
// The audio engine of one call, on its own thread "wave-engine": it takes the
// microphone's chunks from the audio bridge, aligns them to the grid, passes
// each 5 ms frame through the level plan, encodes it at the ladder's tier,
// spools it, and seals and sends every finished window; it takes the peer's
// datagrams from the media inbox, follows the peer's path, and logs the call's
// figures when it ends. The loop sleeps 1 ms between passes; hang-up raises
// the stop flag.
//
// The receive path (media_receive.hpp) opens the peer's datagrams, restores
// lost windows from the repair symbols that ride two windows later, decodes
// and plays them at their positions, and walks the playout cursor; the send
// side attaches those repair symbols and serves the fills the peer asks for
// from the spool. A media datagram's sender clock, echo and loss byte feed
// the path, the round trip and the tier rules; feedback datagrams carry the
// fills. A stop request starts the draining phase (at most 2.5 s) when fills
// can still complete the recording.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/file_system.hpp"
#include "base/secret.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/calibrate.hpp"
#include "qorvat/wave/calibration_results.hpp"
#include "qorvat/wave/fill_serve.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/fills.hpp"
#include "qorvat/wave/link_report.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// The engine's start record.
struct WaveEngineConfig {
  base::Secret<32> call_secret;
  SocketAddr peer_addr;
  StoredLevels stored;
  base::Secret<32> spool_key;
  std::optional<std::filesystem::path> spool_path;
  bool offerer = false;
  bool lan_class = false;
};

// The flags the call screen and hang-up share with the engine.
struct EngineFlags {
  std::atomic<std::uint8_t> stop{0};
  std::atomic<std::uint8_t> mute{0};
};

// What the engine meets of the rest of the program. The references outlive it.
struct WaveEngineHandles {
  AudioBridge& bridge;
  MediaSlots& media;
  // The network thread's datagram queue.
  DatagramSend send;
  CallScreenSlots& screen;
  LastWave& last_wave;
  CalibrationResults& calibration;
  std::shared_ptr<EngineFlags> flags;
  // The media inbox's receiving end; its sender was attached with `generation`.
  base::Receiver<AudioDatagram> inbox;
  std::uint64_t generation = 0;
  base::Clock& clock;
  // The shared time base's now, in Orven ticks.
  std::function<std::int64_t()> orven_now;
  base::FileSystem& files;
  WaveLog& log;
  // Wakes the UI thread after a calibration record was queued.
  std::function<void()> wake_ui = {};
  // The process clock's source for the lock line; free-running without one.
  std::function<ClockReading()> clock_source = {};
  // Held by the engine's thread until it ends: what the references above
  // point into, when the caller may let go of it first.
  std::shared_ptr<const void> owner = {};
};

class WaveEngine {
 public:
  WaveEngine(WaveEngineConfig config, WaveEngineHandles handles);
  ~WaveEngine();
  WaveEngine(const WaveEngine&) = delete;
  WaveEngine& operator=(const WaveEngine&) = delete;

  // Keys, codecs, spool, level plan and the engine-up line. False when a
  // codec could not be made: the engine has then already torn down.
  bool set_up();
  // One pass of the loop (without its sleep); false once the stop flag is up.
  bool pass();
  // The end lines, the summary and the teardown.
  void finish();
  // set_up, passes 1 ms apart until stopped, finish.
  void run();

  // Seals `payload` as the next feedback datagram (its own chain and counter)
  // and queues it for the peer; false when the send channel is gone.
  bool send_feedback(base::ByteView payload);

  // A window the peer asks for, as its feedback's asks are: into the serve
  // set (false when it is full); the next passes serve it from the spool in
  // their feedback datagrams.
  bool ask_fill(std::uint32_t seq);

  // For the receive stages and the tests.
  std::uint32_t media_seq() const;
  std::uint32_t feedback_seq() const;
  std::uint64_t datagrams_sealed() const;
  std::uint8_t tier_held() const;
  // The tier rules move the held tier; plaid only while the path is LAN-class.
  void hold_tier(std::uint8_t tier);
  bool plaid_armed() const;
  // When the held tier last changed (a rule or the plaid disarm).
  base::Clock::Monotonic last_tier_change() const;
  // A window of the peer's stream lost besides those the receive path gives
  // up (each of which the engine counts and hands to the tier rules itself).
  void note_peer_window_lost();
  bool draining() const;
  const FillState& fills() const;
  const RoundTrip& round_trip() const;
  // The average of time base now minus the window's grid position over every
  // media datagram sent, in ms (the latency budget's send side); 0 before one.
  double capture_to_send_ms() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Starts the engine on its own thread "wave-engine".
std::thread spawn_wave_engine(WaveEngineConfig config, WaveEngineHandles handles);

}  // namespace qorvat::wave
