#pragma once
// The current call's record as the application holds it, and the one reading
// of its phase the screens share.

#include <array>
#include <cstdint>
#include <optional>

#include "qorvat/network/address/socket_addr.hpp"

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
  // The offer the call began with (Orven ticks).
  std::int64_t offer_time = 0;

  // The signalling: the call's id; while this device dials, it fires offer
  // beats (origin) with the offer's lane key and value.
  std::array<std::uint8_t, 16> call_id{};
  bool origin = false;
  std::optional<std::array<std::uint8_t, 32>> offer_lane_key;
  std::array<std::uint8_t, 32> offer_value{};
  // The last offer beat (Orven ticks) and the express beats seen since the ring began.
  std::int64_t last_offer_beat = 0;
  std::uint32_t express_beats = 0;
  bool beam_noted = false;
  // The friendship whose era opened the call's first express frame, and where the last one came from.
  std::optional<std::array<std::uint8_t, 32>> express_friendship;
  std::optional<network::SocketAddr> last_express_from;
  // Nothing arrives for the call (set by the periodic duties), and when our last anchor echo went (Orven ticks).
  bool drought = false;
  std::int64_t last_anchor_echo = 0;
  // The media engine runs.
  bool engine_running = false;
  // The drought's reconnect probes: how many aimed the media so far, and when
  // the last one went (Orven ticks).
  std::uint32_t probe_count = 0;
  std::int64_t last_probe = 0;
};

// Dialling or ringing: no media yet.
inline bool call_calling(const WaveState& call) noexcept { return call.awaiting_answer && call.outgoing; }
inline bool call_ringing(const WaveState& call) noexcept { return call.awaiting_answer && !call.outgoing; }
inline bool call_in_media(const WaveState& call) noexcept { return !call.awaiting_answer; }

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
