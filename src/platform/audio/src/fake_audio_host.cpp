/*
 * Plays the part of the sound hardware: it records what is opened in each direction and runs the
 * stored callbacks only when its caller asks through play or capture. Host and streams share one
 * State behind a shared_ptr, and its mutex guards the fields of both directions. Opening gives the
 * direction a fresh id and replaces its callback, and a stream touches that direction only while
 * its own id is still the open one. The callbacks are copied under the mutex but run after it is
 * released.
 */
#include "qorvat/platform/audio/fake_audio_host.hpp"

#include <utility>

namespace qorvat::platform::audio {

struct FakeAudioHost::State {
  struct Side {
    std::vector<std::string> names;
    std::optional<std::string> default_name;
    bool fails = false;
    int opens = 0;
    int attempts = 0;
    std::uint64_t open_id = 0;  // 0: no stream open
    std::optional<std::string> opened;
    bool lost = false;
  };
  mutable std::mutex mu;
  Side sides[2];
  PlaybackFill fill;
  CaptureTake take;
  // Starts at 1 and only rises, so no stream gets the 0 that marks a direction without an open
  // stream.
  std::uint64_t next_id = 1;

  Side& side(Direction d) { return sides[d == Direction::output ? 0 : 1]; }
};

namespace {

// Holds its own share of the State, so a stream destroyed after its host still finds the mutex and
// fields it needs.
class FakeStream : public AudioStream {
 public:
  FakeStream(std::shared_ptr<FakeAudioHost::State> state, Direction direction, std::uint64_t id)
      : state_(std::move(state)), direction_(direction), id_(id) {}
  ~FakeStream() override;
  std::size_t buffer_samples() const override { return kDeviceBuffer; }
  bool lost() const override;

 private:
  std::shared_ptr<FakeAudioHost::State> state_;
  Direction direction_;
  std::uint64_t id_;
};

}  // namespace

FakeStream::~FakeStream() {
  std::lock_guard lock(state_->mu);
  auto& side = state_->side(direction_);
  // A newer stream may have taken the direction over. If stream 1 is replaced by stream 2 and
  // destroyed afterwards, open_id is already 2, and clearing here would remove the callback of
  // stream 2.
  if (side.open_id != id_) return;
  side.open_id = 0;
  side.opened.reset();
  side.lost = false;
  if (direction_ == Direction::output) {
    state_->fill = nullptr;
  } else {
    state_->take = nullptr;
  }
}

bool FakeStream::lost() const {
  std::lock_guard lock(state_->mu);
  const auto& side = state_->side(direction_);
  // A stream that has been replaced reports false, even when the one that replaced it is marked
  // lost.
  return side.open_id == id_ && side.lost;
}

FakeAudioHost::FakeAudioHost() : state_(std::make_shared<State>()) {}
FakeAudioHost::~FakeAudioHost() = default;

std::vector<std::string> FakeAudioHost::device_names(Direction direction) {
  std::lock_guard lock(state_->mu);
  return state_->side(direction).names;
}

std::optional<std::string> FakeAudioHost::default_device(Direction direction) {
  std::lock_guard lock(state_->mu);
  return state_->side(direction).default_name;
}

std::expected<std::unique_ptr<AudioStream>, AudioError> FakeAudioHost::open_playback(const std::string& name,
                                                                                    PlaybackFill fill) {
  std::lock_guard lock(state_->mu);
  State::Side& side = state_->side(Direction::output);
  // Counted before the failure check, so refused opens show up here but not in opens: two refusals
  // and one success give attempts 3 and opens 1.
  ++side.attempts;
  if (side.fails) return std::unexpected(AudioError{AudioError::Kind::no_device, "the fake output fails"});
  ++side.opens;
  // An earlier stream need not be closed first; from here on its id no longer matches, and it
  // loses its hold on this direction.
  side.open_id = state_->next_id++;
  side.opened = name;
  side.lost = false;
  state_->fill = std::move(fill);
  return std::make_unique<FakeStream>(state_, Direction::output, side.open_id);
}

std::expected<std::unique_ptr<AudioStream>, AudioError> FakeAudioHost::open_capture(const std::string& name,
                                                                                   CaptureTake take) {
  std::lock_guard lock(state_->mu);
  State::Side& side = state_->side(Direction::input);
  ++side.attempts;
  if (side.fails) return std::unexpected(AudioError{AudioError::Kind::no_device, "the fake input fails"});
  ++side.opens;
  side.open_id = state_->next_id++;
  side.opened = name;
  side.lost = false;
  state_->take = std::move(take);
  return std::make_unique<FakeStream>(state_, Direction::input, side.open_id);
}

void FakeAudioHost::set_devices(Direction direction, std::vector<std::string> names) {
  std::lock_guard lock(state_->mu);
  state_->side(direction).names = std::move(names);
}

void FakeAudioHost::set_default(Direction direction, std::optional<std::string> name) {
  std::lock_guard lock(state_->mu);
  state_->side(direction).default_name = std::move(name);
}

void FakeAudioHost::set_open_fails(Direction direction, bool fails) {
  std::lock_guard lock(state_->mu);
  state_->side(direction).fails = fails;
}

// Only sets the flag. The callback stays in place, so play and capture go on working until the
// stream is closed; the next open, or the end of the current stream, clears the flag.
void FakeAudioHost::lose(Direction direction) {
  std::lock_guard lock(state_->mu);
  state_->side(direction).lost = true;
}

std::vector<std::int16_t> FakeAudioHost::play(std::size_t samples) {
  PlaybackFill fill;
  {
    std::lock_guard lock(state_->mu);
    fill = state_->fill;
  }
  // An empty result means no playback stream is open, which a caller can tell from silence, since
  // silence comes back as zeros.
  if (!fill) return {};
  // The filler is not zero, so samples the callback fails to write stand out instead of passing
  // for silence.
  std::vector<std::int16_t> out(samples, std::int16_t{0x5A5A});  // what a device buffer held before
  fill(out);
  return out;
}

bool FakeAudioHost::capture(std::span<const std::int32_t> samples) {
  CaptureTake take;
  {
    std::lock_guard lock(state_->mu);
    // Copying lets the callback run without the mutex, so it can call back into the host without
    // deadlocking.
    take = state_->take;
  }
  if (!take) return false;
  take(samples);
  return true;
}

std::optional<std::string> FakeAudioHost::opened(Direction direction) const {
  std::lock_guard lock(state_->mu);
  return state_->sides[direction == Direction::output ? 0 : 1].opened;
}

int FakeAudioHost::opens(Direction direction) const {
  std::lock_guard lock(state_->mu);
  return state_->sides[direction == Direction::output ? 0 : 1].opens;
}

}  // namespace qorvat::platform::audio

namespace qorvat::platform::audio {

int FakeAudioHost::attempts(Direction direction) const {
  std::lock_guard lock(state_->mu);
  return state_->sides[direction == Direction::output ? 0 : 1].attempts;
}

}  // namespace qorvat::platform::audio
