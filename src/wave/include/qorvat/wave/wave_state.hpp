#pragma once
// The current call's record as the application holds it (the UI thread's
// alone), its phase and recorded outcome, the handles it keeps of the engine
// and the spool, and the one reading of its phase the screens share.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "base/secret.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::wave {

struct EngineFlags;
struct BeamReceiveSession;
struct BeamSendSlot;

// Outgoing: our offer waits for an answer; Ringing: the contact's offer rings
// here; Active: answered, media runs.
enum class WavePhase : std::uint8_t { Outgoing = 0, Ringing = 1, Active = 2 };
// What an ended call's row records.
enum class WaveOutcome : std::uint8_t { Missed = 1, Busy = 2, Declined = 3, Answered = 4, Dropped = 5, Rejected = 6 };

std::string_view wave_phase_name(WavePhase phase);
std::string_view wave_outcome_name(WaveOutcome outcome);

// A call signal: tag 2 (the call signal tag), the kind as its sub-kind, the
// call id, and for an offer or an answer the nonce and the sending device's key.
using WaveSignal = conversation::ControlValue;

// The engine thread's handle behind its lock; a thread still in it when the
// last holder lets go is detached, never joined.
struct EngineThread {
  EngineThread() = default;
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;
  ~EngineThread() {
    if (thread && thread->joinable()) thread->detach();
  }
  std::mutex mu;
  std::optional<std::thread> thread;
};

// What the call keeps of its engine: the shared stop and mute flags and the thread.
struct EngineHandle {
  std::shared_ptr<EngineFlags> flags;
  std::shared_ptr<EngineThread> thread;
};

// The call's recording spool: its file and the key its records are sealed under.
struct WaveSpool {
  std::filesystem::path path;
  base::Secret<32> key;
};

struct WaveState {
  WavePhase phase = WavePhase::Ringing;
  // The contact's key as its contact record holds it.
  std::array<std::uint8_t, 32> peer_party{};
  // The one device of the contact taking part, while the contact holds it.
  std::optional<std::array<std::uint8_t, 32>> peer_device;
  // This device placed the call.
  bool outgoing = false;
  // The call carries video, and whether its beam runs now.
  bool beam_requested = false;
  bool beam_running = false;
  // The media path is being re-established.
  bool reconnecting = false;
  // When the wave began, reset when it becomes active (Orven ticks).
  std::int64_t started_at = 0;
  // The offer the call began with (Orven ticks).
  std::int64_t offer_time = 0;

  // The signalling: the call's id; while this device dials, it fires offer
  // beats (origin) with the offer's lane key and nonce.
  std::array<std::uint8_t, 16> call_id{};
  bool origin = false;
  std::optional<std::array<std::uint8_t, 32>> offer_lane_key;
  std::array<std::uint8_t, 32> offer_value{};
  // The answering device's nonce, once an answer went or came.
  std::optional<std::array<std::uint8_t, 32>> answer_nonce;
  // The call's shared secret, once media started.
  std::optional<base::Secret<32>> wave_secret;
  // The last offer beat (Orven ticks) and the express beats seen since the ring began.
  std::int64_t last_offer_beat = 0;
  std::uint32_t express_beats = 0;
  bool beam_noted = false;
  // The friendship whose era opened the call's first express frame, that
  // era's express key (tried first when the call's signals fire), and where
  // the last one came from.
  std::optional<std::array<std::uint8_t, 32>> express_friendship;
  std::optional<base::Secret<32>> pinned_express_key;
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
  // The engine and the recording spool media start handed back.
  std::optional<EngineHandle> engine;
  std::optional<WaveSpool> spool;
  // The beam's receive session, from a media start with a wave secret, and its
  // send slot (empty: there is no camera source); the last holder's drop stops them.
  std::shared_ptr<BeamReceiveSession> beam_receive;
  std::shared_ptr<BeamSendSlot> beam_send;
};

// Dialling or ringing: no media yet.
inline bool call_calling(const WaveState& call) noexcept { return call.phase == WavePhase::Outgoing; }
inline bool call_ringing(const WaveState& call) noexcept { return call.phase == WavePhase::Ringing; }
inline bool call_in_media(const WaveState& call) noexcept { return call.phase == WavePhase::Active; }

// The call's phase as the screens show it.
enum class CallPhase : std::uint8_t { dialling = 0, ringing = 1, in_wave = 2 };

// Ringing while a call from the peer waits for an answer not given on this
// device; dialling while our own call waits for the peer's; else in a wave.
inline CallPhase call_phase(const WaveState& call, bool answered_here) noexcept {
  if (call.phase == WavePhase::Ringing && !answered_here) return CallPhase::ringing;
  if (call.phase == WavePhase::Outgoing) return CallPhase::dialling;
  return CallPhase::in_wave;
}

}  // namespace qorvat::wave
