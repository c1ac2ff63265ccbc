#pragma once
// A call's video receive side. The thread "beam-rx" takes the peer's 0xCA
// datagrams from the video inbox, opens them on the beam chain, rebuilds each
// frame from its fountain-code packets and queues whole frames for the thread
// "beam-decode", which has no video decoder on this platform and only counts
// what it is handed, in order.
//
// Plaintext of a video datagram, by its first byte (little-endian):
//   0 data: frame id (u32), transfer length (u32, not 0), stamp (u64), then one
//     encoding packet: source block (u8), symbol id (u24 big-endian), symbol;
//   1 stream description: width (u16), height (u16), fps (u8), version 1 (u8),
//     colour bytes;
//   2 accepted and ignored.
// A frame is given up (counted lost) once a frame nine or more ids newer is
// complete, when its length is over the video frame cap, or when it would be
// the seventeenth frame open at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/wave/beam_slots.hpp"
#include "qorvat/wave/raptorq/object.hpp"
#include "qorvat/wave/wave_key.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

inline constexpr std::uint8_t kBeamKind = 0xCA;
inline constexpr std::uint16_t kBeamSymbolSize = 1160;
inline constexpr std::size_t kBeamDataHeader = 17;
inline constexpr std::chrono::milliseconds kBeamWait{250};
// How far behind the newest completed frame a frame may still finish, and how
// long a completed id is remembered.
inline constexpr std::uint32_t kBeamFrameReach = 8;
inline constexpr std::uint32_t kBeamDoneMemory = 16;

// A stop flag one beam thread polls.
struct BeamStop {
  std::atomic<bool> stop{false};
};

// How the beam threads wait for their next input: the program's waits are
// real time; a test's run on a manual clock.
class BeamWait {
 public:
  virtual ~BeamWait() = default;
  // The next datagram, RecvError::empty after `limit`, closed once the inbox is.
  virtual std::expected<base::Bytes, base::RecvError> datagram(base::Receiver<base::Bytes>& inbox,
                                                               std::chrono::nanoseconds limit) = 0;
  // The frames queued, waiting up to `limit` for the first (or a nudge).
  virtual std::vector<BeamFrame> frames(BeamFrames& frames, std::chrono::nanoseconds limit) = 0;
};
BeamWait& real_beam_wait();

struct BeamRxCounts {
  std::uint64_t begun = 0;
  std::uint64_t done = 0;
  std::uint64_t lost = 0;
  std::uint64_t bad = 0;
  friend bool operator==(const BeamRxCounts&, const BeamRxCounts&) = default;
};

// The receive thread's state and its handling of one datagram.
class BeamReceiver {
 public:
  BeamReceiver(WaveKey key, BeamSlots& slots);

  void take(base::ByteView datagram);

  const BeamRxCounts& counts() const { return counts_; }
  std::size_t open_frames() const { return decoders_.size(); }
  std::uint32_t newest() const { return newest_; }

 private:
  struct Pending {
    std::uint32_t length = 0;
    raptorq::ObjectDecoder decoder;
  };
  void take_description(base::ByteView plain);
  void take_data(base::ByteView plain);
  // Counts a frame lost and remembers its id so its later packets pass silently.
  void give_up(std::uint32_t id);
  void complete(std::uint32_t id, std::uint64_t stamp, base::Bytes data);

  WaveKey key_;
  BeamSlots& slots_;
  std::optional<BeamStreamInfo> info_;
  bool announce_ = false;
  std::map<std::uint32_t, Pending> decoders_;
  std::set<std::uint32_t> done_;
  std::set<std::uint32_t> given_up_;
  std::uint32_t newest_ = 0;
  BeamRxCounts counts_;
};

struct BeamThreadHandles {
  BeamSlots& slots;
  BeamWait& wait;
  WaveLog& log;
};

// Body of "beam-rx": runs until the stop flag is up or the inbox closes, then
// logs its counts.
void beam_rx_loop(base::Receiver<base::Bytes> inbox, WaveKey key, std::shared_ptr<BeamStop> stop,
                  BeamThreadHandles handles);

// Body of "beam-decode": takes the queued frames every pass (at most 250 ms
// apart) into a BeamReorder (beam_decode.hpp), with the peer's parameters when
// it took any, until its stop flag is up; then logs its counts.
void beam_decode_loop(std::shared_ptr<BeamStop> stop, BeamThreadHandles handles);

}  // namespace qorvat::wave
