/*
 * Holds the hand-over points between the network side and a call: audio and video sinks, express
 * signals, the live and re-aim addresses and the peer's key. Each group has its own mutex, so work
 * on one does not block another. Received bytes are copied and sent to the sink in place at that
 * moment, while express signals wait in two queues until take_express() empties them. Attaching
 * stores a session or generation number that the matching detach must present.
 */
#include "qorvat/wave/media_slots.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qorvat::wave {

void MediaSlots::set_audio_sink(std::optional<base::Sender<AudioDatagram>> sink) {
  std::lock_guard lock(audio_mu_);
  audio_ = std::move(sink);
}

void MediaSlots::set_video_sink(std::optional<base::Sender<base::Bytes>> sink) {
  std::lock_guard lock(video_mu_);
  video_ = std::move(sink);
  // A sink set this way belongs to no numbered session, so a detach that carries an earlier
  // nonzero session leaves it in place.
  video_session_ = 0;
}

void MediaSlots::attach_beam_inbox(base::Sender<base::Bytes> sink, std::uint64_t session) {
  // Locals are destroyed in reverse order, so declaring this before the lock makes the old sender
  // go after the mutex is released. Swapping the two lines would run its destructor under
  // video_mu_.
  std::optional<base::Sender<base::Bytes>> old;  // released once unlocked
  std::lock_guard lock(video_mu_);
  old = std::exchange(video_, std::move(sink));
  video_session_ = session;
}

bool MediaSlots::detach_beam_inbox(std::uint64_t session) {
  std::optional<base::Sender<base::Bytes>> old;
  std::lock_guard lock(video_mu_);
  // A late detach must not remove a newer owner's sink: after attaching session 4 and then 5,
  // detaching 4 returns false and 5 stays.
  if (!video_ || video_session_ != session) return false;
  old = std::exchange(video_, std::nullopt);
  return true;
}

bool MediaSlots::forward_audio(base::ByteView bytes, const SocketAddr& from, base::Clock::Monotonic arrival) {
  std::lock_guard lock(audio_mu_);
  // False means that there is no sink or that the send failed; in both cases the datagram is not
  // kept here.
  if (!audio_) return false;
  return audio_->send(AudioDatagram{base::Bytes(bytes.begin(), bytes.end()), from, arrival}).has_value();
}

void MediaSlots::attach_wave_media(base::Sender<AudioDatagram> sink, std::uint64_t generation) {
  std::lock_guard lock(audio_mu_);
  audio_ = std::move(sink);
  audio_generation_ = generation;
}

bool MediaSlots::detach_wave_media(std::uint64_t generation) {
  std::lock_guard lock(audio_mu_);
  // Same rule as for the beam inbox: only the generation that attached last may detach. A stale
  // one also leaves the live-call flag alone, which matters when a new call has already begun.
  if (!audio_ || audio_generation_ != generation) return false;
  audio_.reset();
  // The call's media is over: the network side stops treating it as live.
  set_live_call(false);
  return true;
}

bool MediaSlots::forward_video(base::ByteView bytes) {
  std::lock_guard lock(video_mu_);
  if (!video_) return false;
  return video_->send(base::Bytes(bytes.begin(), bytes.end())).has_value();
}

void MediaSlots::push_express(base::ByteView bytes, const SocketAddr& from) {
  // The address is read and its lock released before express_mu_ is taken, so the two mutexes are
  // not held together.
  const std::optional<SocketAddr> peer = live_addr();
  const bool from_peer = live_call() && peer && network::same_socket_addr(*peer, from);
  ExpressSignal signal{base::Bytes(bytes.begin(), bytes.end()), from};
  std::lock_guard lock(express_mu_);
  // The queue is chosen on arrival and a signal is not moved later. Each queue has its own cap and
  // drops its own oldest entry, so a flood from other addresses cannot push out the live peer's
  // signals.
  std::deque<ExpressSignal>& queue = from_peer ? express_peer_ : express_open_;
  if (queue.size() >= kExpressQueueCap) queue.pop_front();
  queue.push_back(std::move(signal));
}

std::vector<ExpressSignal> MediaSlots::take_express() {
  std::lock_guard lock(express_mu_);
  std::vector<ExpressSignal> out;
  out.reserve(express_peer_.size() + express_open_.size());
  // The peer's signals come first, then the others, each group in arrival order; the order between
  // the groups is not kept.
  for (std::deque<ExpressSignal>* queue : {&express_peer_, &express_open_}) {
    std::ranges::move(*queue, std::back_inserter(out));
    queue->clear();
  }
  return out;
}

std::size_t MediaSlots::express_len() const {
  std::lock_guard lock(express_mu_);
  return express_peer_.size() + express_open_.size();
}

void MediaSlots::set_live_addr(std::optional<SocketAddr> addr) {
  std::lock_guard lock(live_mu_);
  live_ = addr;
}

std::optional<SocketAddr> MediaSlots::live_addr() const {
  std::lock_guard lock(live_mu_);
  return live_;
}

void MediaSlots::set_reaim_addr(const SocketAddr& addr) {
  std::lock_guard lock(reaim_mu_);
  reaim_ = addr;
}

std::optional<SocketAddr> MediaSlots::take_reaim_addr() {
  std::lock_guard lock(reaim_mu_);
  // Reading empties the slot, so each address is handed out once; if two are set before a take,
  // only the later one is seen.
  return std::exchange(reaim_, std::nullopt);
}

void MediaSlots::set_peer_key(std::optional<DeviceKey> key) {
  std::lock_guard lock(peer_mu_);
  peer_ = key;
}

std::optional<DeviceKey> MediaSlots::peer_key() const {
  std::lock_guard lock(peer_mu_);
  return peer_;
}

std::optional<SocketAddr> wave_peer_addr(const MediaSlots& slots) { return slots.live_addr(); }

// Writes the re-aim slot, not the live one, so wave_peer_addr() does not return this address until
// something also stores it as live.
void set_wave_peer_addr(MediaSlots& slots, const SocketAddr& addr) { slots.set_reaim_addr(addr); }

// Each slot is cleared under its own lock, so another thread can see some empty while others are
// still filled. The live-call flag needs its own step because set_audio_sink() does not touch it.
void clear_wave_slots(MediaSlots& slots) {
  slots.set_audio_sink(std::nullopt);
  slots.set_video_sink(std::nullopt);
  (void)slots.take_express();
  slots.set_live_addr(std::nullopt);
  (void)slots.take_reaim_addr();
  slots.set_peer_key(std::nullopt);
  slots.set_live_call(false);
  slots.media_heard_at.store(0);
  slots.media_engine_heard_at.store(0);
}

}  // namespace qorvat::wave
