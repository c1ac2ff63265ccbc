#pragma once
// The current call's record as the application holds it, and the one reading
// of its phase the screens share.

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::wave {

struct WaveState {
  // 0 ringing or dialling, 1 connecting, 2 in progress.
  std::uint8_t phase = 0;
  bool awaiting_answer = true;
  std::array<std::uint8_t, 32> peer_party{};
  std::optional<std::array<std::uint8_t, 32>> peer_device;
  // This device placed the call.
  bool outgoing = false;
  // The call carries video, and whether its beam runs now.
  bool beam_requested = false;
  bool beam_running = false;
  // The media path is being re-established.
  bool reconnecting = false;
  // When the wave began (Orven ticks).
  std::int64_t started_at = 0;
  // The offer the call began with: its time (Orven ticks) and the call's id.
  std::int64_t offer_time = 0;
  std::array<std::uint8_t, 16> call_id{};
};

// The call's phase as the screens show it.
enum class CallPhase : std::uint8_t { dialling = 0, ringing = 1, in_wave = 2 };

// Ringing while a call from the peer waits for an answer not given on this
// device; dialling while our own call waits for the peer's; else in a wave.
inline CallPhase call_phase(const WaveState& call, bool answered_here) noexcept {
  if (call.awaiting_answer && !call.outgoing && !answered_here) return CallPhase::ringing;
  if (call.awaiting_answer && call.outgoing) return CallPhase::dialling;
  return CallPhase::in_wave;
}

}  // namespace qorvat::wave
