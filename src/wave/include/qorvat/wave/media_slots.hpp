#pragma once
// The slots through which the network thread and the call engine meet: the
// audio and video sinks the engine registers while a call runs, the queue of
// call express signals, the live and re-aim media addresses, the call's peer
// device. (Datagrams other threads send from the shared UDP socket go through
// the network thread's slot: send_wave_datagram, mod.hpp.) One value serves a
// whole program; each slot has its own mutex, and no slot's
// mutex is held while another's is taken.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::wave {

using network::SocketAddr;
using DeviceKey = std::array<std::uint8_t, 32>;

struct AudioDatagram {
  base::Bytes bytes;
  SocketAddr from;
  base::Clock::Monotonic arrival;
};

struct ExpressSignal {
  base::Bytes bytes;
  SocketAddr from;
  friend bool operator==(const ExpressSignal&, const ExpressSignal&) = default;
};

// Each express queue (the live call's peer, everyone else) keeps its newest
// signals.
inline constexpr std::size_t kExpressQueueCap = 128;

class MediaSlots {
 public:
  // The call engine registers (or clears, with nothing) where media goes.
  void set_audio_sink(std::optional<base::Sender<AudioDatagram>> sink);
  void set_video_sink(std::optional<base::Sender<base::Bytes>> sink);
  // Copies the datagram into the registered sink; false (dropped) without one.
  bool forward_audio(base::ByteView bytes, const SocketAddr& from, base::Clock::Monotonic arrival);
  // The media inbox as the engine of `generation` owns it: installed with its
  // generation, and dropped by an ending engine only while it still holds that
  // generation (compared and dropped under the inbox's lock), so an engine that
  // ends late leaves a newer call's inbox alone. Dropping it also lowers the
  // live-call flag. True when it was dropped.
  void attach_wave_media(base::Sender<AudioDatagram> sink, std::uint64_t generation);
  bool detach_wave_media(std::uint64_t generation);
  bool forward_video(base::ByteView bytes);
  // The video inbox as the beam session `session` owns it: installed in place
  // of any earlier one, and dropped by a stopping session only while it still
  // holds that session's tag (compared and dropped under the inbox's lock), so
  // stopping a replaced session leaves its successor's inbox open. True when
  // it was dropped.
  void attach_beam_inbox(base::Sender<base::Bytes> sink, std::uint64_t session);
  bool detach_beam_inbox(std::uint64_t session);

  // Appends a copy. A signal from the live call's peer media address
  // (IPv4-mapped read as IPv4) goes to a queue of its own, so a flood from
  // elsewhere never pushes it out; any other source's signal, an offer that
  // rings a call not yet live among them, to the open queue. A full queue
  // first loses its oldest entry.
  void push_express(base::ByteView bytes, const SocketAddr& from);
  // Everything queued: the peer's signals first, then the open queue's,
  // each oldest first; both queues are left empty.
  std::vector<ExpressSignal> take_express();
  std::size_t express_len() const;

  // The live slot: where the engine sends media now (written by the engine).
  void set_live_addr(std::optional<SocketAddr> addr);
  std::optional<SocketAddr> live_addr() const;
  // The re-aim slot: an address the network side wants the engine to switch to.
  void set_reaim_addr(const SocketAddr& addr);
  std::optional<SocketAddr> take_reaim_addr();

  // The device of the call whose media runs, or nothing.
  void set_peer_key(std::optional<DeviceKey> key);
  std::optional<DeviceKey> peer_key() const;

  // The live-call flag: set while a call's media side runs. The LAN beacons
  // without a target stay silent while it is set.
  void set_live_call(bool live) { live_call_.store(live ? 1 : 0); }
  bool live_call() const { return live_call_.load() != 0; }

  // When authenticated media was last heard (Orven ticks): `media_heard_at`
  // is set at the media's start and advanced as media arrives;
  // `media_engine_heard_at` is 0 until the engine itself received.
  std::atomic<std::int64_t> media_heard_at{0};
  std::atomic<std::int64_t> media_engine_heard_at{0};
  // A call's media starts: heard now, the engine not yet.
  void note_media_start(std::int64_t now) {
    media_heard_at.store(now);
    media_engine_heard_at.store(0);
  }

 private:
  mutable std::mutex audio_mu_;
  std::optional<base::Sender<AudioDatagram>> audio_;
  std::uint64_t audio_generation_ = 0;
  mutable std::mutex video_mu_;
  std::optional<base::Sender<base::Bytes>> video_;
  std::uint64_t video_session_ = 0;
  mutable std::mutex express_mu_;
  std::deque<ExpressSignal> express_peer_;
  std::deque<ExpressSignal> express_open_;
  mutable std::mutex live_mu_;
  std::optional<SocketAddr> live_;
  mutable std::mutex reaim_mu_;
  std::optional<SocketAddr> reaim_;
  mutable std::mutex peer_mu_;
  std::optional<DeviceKey> peer_;
  std::atomic<std::uint8_t> live_call_{0};
};

// The live media address (any thread).
std::optional<SocketAddr> wave_peer_addr(const MediaSlots& slots);
// Asks the engine to move its media to `addr` (any thread).
void set_wave_peer_addr(MediaSlots& slots, const SocketAddr& addr);
// Ends whatever call runs on the slots: sinks dropped, queued signals and
// both addresses gone, no peer, the live-call flag down.
void clear_wave_slots(MediaSlots& slots);

}  // namespace qorvat::wave
