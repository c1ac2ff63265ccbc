/*
 * Holds the state that the beam threads share: a bounded frame queue with a wakeup, the current
 * stream description and the outgoing beam with its key. Each part has its own mutex, and readers
 * get copies or moved-out values, never references into guarded state. The queue favours fresh
 * video, dropping its oldest frame when full.
 */
#include "qorvat/wave/beam_slots.hpp"

#include <algorithm>
#include <utility>

namespace qorvat::wave {

void BeamFrames::push(BeamFrame frame) {
  std::optional<BeamFrame> evicted;  // freed once unlocked
  {
    std::lock_guard lock(mu_);
    // Makes room before adding, so the queue never exceeds kBeamFramesQueued. The consumer sees
    // the dropped frame as a gap in the ids.
    if (frames_.size() >= kBeamFramesQueued) {
      evicted = std::move(frames_.front());
      frames_.pop_front();
    }
    frames_.push_back(std::move(frame));
  }
  cv_.notify_one();
}

std::vector<BeamFrame> BeamFrames::take_all() {
  std::lock_guard lock(mu_);
  std::vector<BeamFrame> out(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
  frames_.clear();
  return out;
}

// Returns as soon as frames are queued, or empty-handed after the limit or a nudge.
std::vector<BeamFrame> BeamFrames::take_within(std::chrono::nanoseconds limit) {
  std::unique_lock lock(mu_);
  // Comparing against the count at entry makes a nudge wake only waits already under way: entering
  // at 3 and seeing 4 ends the wait, and the next call starts from 4.
  const std::uint64_t seen = nudges_;
  cv_.wait_for(lock, limit, [&] { return !frames_.empty() || nudges_ != seen; });
  std::vector<BeamFrame> out(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
  frames_.clear();
  return out;
}

void BeamFrames::nudge() {
  {
    std::lock_guard lock(mu_);
    // Changed under the mutex so that a waiter cannot miss it between testing the condition and
    // going to sleep.
    ++nudges_;
  }
  cv_.notify_all();
}

void BeamFrames::clear() {
  std::deque<BeamFrame> gone;
  std::lock_guard lock(mu_);
  gone.swap(frames_);
}

std::size_t BeamFrames::size() const {
  std::lock_guard lock(mu_);
  return frames_.size();
}

void BeamSlots::put_stream_info(BeamStreamInfo info) {
  std::lock_guard lock(info_mu_);
  info_ = std::move(info);
}

std::optional<BeamStreamInfo> BeamSlots::stream_info() const {
  std::lock_guard lock(info_mu_);
  return info_;
}

void BeamSlots::clear_stream_info() {
  std::lock_guard lock(info_mu_);
  info_.reset();
}

void BeamSlots::put_outgoing(OutgoingBeam beam) {
  std::lock_guard lock(outgoing_mu_);
  outgoing_ = std::move(beam);
}

bool BeamSlots::has_outgoing() const {
  std::lock_guard lock(outgoing_mu_);
  return outgoing_.has_value();
}

void BeamSlots::wipe_outgoing() {
  std::lock_guard lock(outgoing_mu_);
  if (!outgoing_) return;
  // reset() would destroy the object without promising to overwrite its bytes, so the key is wiped
  // first.
  base::wipe(outgoing_->key.span());
  outgoing_.reset();
}

void publish_wave_peer_device(MediaSlots& slots, std::uint8_t tag, std::span<const std::uint8_t, 32> device) {
  // Only tag 1 carries a key; any other value clears the stored one and ignores the device bytes.
  if (tag != 1) {
    slots.set_peer_key(std::nullopt);
    return;
  }
  DeviceKey key;
  std::ranges::copy(device, key.begin());
  slots.set_peer_key(key);
}

}  // namespace qorvat::wave
