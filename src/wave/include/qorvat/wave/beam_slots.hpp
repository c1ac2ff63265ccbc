#pragma once
// What the beam's two threads and the UI thread exchange for a call's video:
// the frames the receive thread completed (at most 120 waiting, the oldest
// dropped first) with the condition variable the decode thread waits on, the
// peer's stream description, and the outgoing beam state a sender would fill.
// The video inbox itself is the media slots' (`attach_beam_inbox`), the
// picture the call screen's (`CallScreenSlots::beam_picture`). Each value has
// its own lock and no two are held together.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/wave/media_slots.hpp"

namespace qorvat::wave {

// One completed video frame: its transfer length of bytes, the stamp its
// packets carried and its id.
struct BeamFrame {
  base::Bytes data;
  std::uint64_t stamp = 0;
  std::uint32_t frame_id = 0;
};

// The peer's description of its stream.
struct BeamStreamInfo {
  base::Bytes colour;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t fps = 0;
  friend bool operator==(const BeamStreamInfo&, const BeamStreamInfo&) = default;
};

inline constexpr std::size_t kBeamFramesQueued = 120;

class BeamFrames {
 public:
  // Appends `frame` (the oldest queued one dropped when 120 wait) and wakes the taker.
  void push(BeamFrame frame);
  // Everything queued, oldest first; the list is left empty.
  std::vector<BeamFrame> take_all();
  // Like take_all, but first waits up to `limit` of real time for a frame or a nudge.
  std::vector<BeamFrame> take_within(std::chrono::nanoseconds limit);
  // Wakes a waiting taker (its stop flag was raised).
  void nudge();
  // Frees every queued frame.
  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<BeamFrame> frames_;
  std::uint64_t nudges_ = 0;
};

// What a beam sender holds while it runs: its buffer and its key.
struct OutgoingBeam {
  base::Bytes buffer;
  base::Secret<32> key;
};

struct BeamSlots {
  BeamFrames frames;
  // The tag of the newest receive session started (0 before the first).
  std::atomic<std::uint64_t> sessions{0};

  void put_stream_info(BeamStreamInfo info);
  std::optional<BeamStreamInfo> stream_info() const;
  void clear_stream_info();

  void put_outgoing(OutgoingBeam beam);
  bool has_outgoing() const;
  // Wipes the key byte by byte, frees the buffer and leaves the slot empty.
  void wipe_outgoing();

 private:
  mutable std::mutex info_mu_;
  std::optional<BeamStreamInfo> info_;
  mutable std::mutex outgoing_mu_;
  std::optional<OutgoingBeam> outgoing_;
};

// Tells the network receiver whose media this call takes: tag 1 and the call's
// peer device, or tag 0 (any other tag) for none.
void publish_wave_peer_device(MediaSlots& slots, std::uint8_t tag, std::span<const std::uint8_t, 32> device);

}  // namespace qorvat::wave
