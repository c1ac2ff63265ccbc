#pragma once
// The call engine's receive path, from a datagram the network side posted to
// the frames it hands to playout and the spool. Each arrival passes counted
// stages: parse (kind and length), open (the tag on the kind's key chain,
// which moves only once the tag verifies), shape (a media payload's header
// and one of its four lengths); then its parts are assembled into windows,
// restored windows recorded, and the cursor walks what played and what was
// lost. The Opus decoder carries state from frame to frame, so a window is
// decoded and played only as the cursor passes it: a window restored from a
// later datagram's repair is decoded before the windows after it, not after.
// Nothing here ends a call: every bad datagram is counted and dropped.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>

#include "base/clock.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/playout.hpp"
#include "qorvat/wave/receive_windows.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"
#include "qorvat/wave/wave_log.hpp"
#include "qorvat/wave/window_ages.hpp"

struct OpusDecoder;
struct OpusEncoder;

namespace qorvat::wave {

// One received call datagram on its way to the engine.
using MediaArrival = AudioDatagram;

inline constexpr std::uint8_t kVideoKind = 0xCA;

struct RxTally {
  std::uint64_t seen = 0;
  std::uint64_t parse_drop = 0;
  std::uint64_t open_drop = 0;
  std::uint64_t shape_drop = 0;
  std::uint64_t decoded = 0;
  friend bool operator==(const RxTally&, const RxTally&) = default;
};

// "WAVE: rx tally — …", only when anything was seen or dropped.
void log_rx_tally(const RxTally& tally, WaveLog& log);

// The parse stage: at least 10 bytes and a kind the engine takes (0xCA counts as media).
bool parses_as_call_datagram(base::ByteView datagram);

// A media payload's window and, from seq 2 on, the repair it carries.
struct MediaParts {
  std::array<MediaPart, 2> parts;
  std::size_t count = 0;
};
MediaParts media_parts(const MediaPayload& media, std::uint32_t seq);

// What one engine pass lends the receive path.
struct RxContext {
  AudioBridge& bridge;
  WaveLog& log;
  // The shared time base now on the 48 kHz grid, and the monotonic now the
  // arrival instants are read against.
  std::int64_t now_samples = 0;
  base::Clock::Monotonic now{};
  SpoolWriter* spool = nullptr;
  OpusDecoder* decoder = nullptr;
  // Re-encodes raw frames for the spool; none writes them raw.
  OpusEncoder* peer_record = nullptr;
  int codec_delay = 120;
  // While the engine drains, frames are recorded but not played.
  bool draining = false;
  // The received trace of the live call state, fed each frame played.
  LevelRings* levels = nullptr;
  std::uint8_t send_tier = 0;
};

// What a media datagram gave once opened.
struct MediaOutcome {
  std::optional<std::uint8_t> tier;     // the header's tier, when it names one
  std::optional<MediaPayload> payload;  // when its shape held (views into the plaintext)
};

class MediaReceiver {
 public:
  // Counts the arrival, parses and opens it: media (and 0xCA) on the media
  // chain, feedback on the fill chain.
  std::optional<OpenedDatagram> open(const MediaArrival& arrival, WaveKey& media_rx, WaveKey& feedback_rx);
  // An opened media datagram: counted, shaped, its parts assembled and every
  // window it restores recorded and held for the cursor.
  MediaOutcome media(const OpenedDatagram& opened, base::Clock::Monotonic arrival, RxContext& ctx);
  // After the inbox is empty: the cursor walk, each window it passes decoded
  // and (unless draining) played, with a jitter step per window.
  void walk(RxContext& ctx);

  RxTally& tally() { return tally_; }
  const RxTally& tally() const { return tally_; }
  ReceiveWindows& windows() { return windows_; }
  const ReceiveWindows& windows() const { return windows_; }
  WindowAges& ages() { return ages_; }
  const WindowAges& ages() const { return ages_; }
  Playout& playout() { return playout_; }
  const Playout& playout() const { return playout_; }

  std::uint64_t received_frames() const { return frames_; }
  std::uint64_t received_abs_sum() const { return abs_sum_; }
  std::uint64_t raw_frames() const { return raw_frames_; }
  // When the cursor last gave windows up, newest last (the tier rules read them).
  const std::deque<base::Clock::Monotonic>& loss_instants() const { return losses_; }

 private:
  void complete(const RestoredWindow& w, base::Clock::Monotonic arrival, RxContext& ctx);
  // Runs `fn(index, payload)` for each of the window's frames that is not skipped.
  template <class Fn>
  static void for_each_frame(const RestoredWindow& w, Fn&& fn);
  void record_frame(const RestoredWindow& w, std::size_t index, std::int64_t frame, base::ByteView payload,
                    RxContext& ctx);
  void play_window(std::uint32_t seq, RxContext& ctx);
  void play_frame(const RestoredWindow& w, std::int64_t frame, base::ByteView payload, RxContext& ctx);

  // A restored window waiting for the cursor, with its first frame's number.
  struct HeldWindow {
    RestoredWindow window;
    std::int64_t first_frame = 0;
  };

  RxTally tally_;
  ReceiveWindows windows_;
  WindowAges ages_;
  Playout playout_;
  std::uint64_t frames_ = 0;
  std::uint64_t abs_sum_ = 0;
  std::uint64_t raw_frames_ = 0;
  std::deque<base::Clock::Monotonic> losses_;
  // Completed windows the cursor has not passed: at most the few above it.
  std::map<std::uint32_t, HeldWindow> held_;
  SpoolRecord record_;
};

}  // namespace qorvat::wave
