#pragma once
// What the drain keeps for calls, network paths and the clock between its
// calls: the express frames already opened with the era keys worked out for
// them, the armed beam, the ring tone, the once-per-run spool recovery, the
// clock banner and its re-verification, our LAN address from our own
// beacons, the avatar asks, and the off-grid add waiting for its beacon.
// The call engine's operations are seams here; empty ones do nothing.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logging/refusal_log.hpp"
#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/drain_notices.hpp"
#include "qorvat/wave/beam_slots.hpp"
#include "qorvat/wave/engine.hpp"
#include "qorvat/wave/express_frame.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::network {
class TimeBase;
}

namespace qorvat::app {

struct AppState;
using CallKey = std::array<std::uint8_t, 32>;

// A call signal to send as express frames, with the offer's lane key when it has one.
struct ExpressFire {
  conversation::ControlValue signal;
  std::optional<CallKey> lane_key;
  std::int64_t now = 0;  // Orven ticks
};

struct CallSeams {
  // Sends the signal to the contact over every direct path and relay device under each era key.
  std::function<void(AppState&, std::size_t contact, const ExpressFire&)> fire_express_signal;
  // Ends the call's engine, audio, video and key; empty: the media slots are emptied.
  std::function<void(AppState&)> teardown_wave;
  // Starts the video send of a call in media, or stops it.
  std::function<void(AppState&)> toggle_beam;
  // Turns a call's recording into its kept form (the spool's path, its register
  // entry, the engine's thread that still writes it, joined before the spool is
  // read): one a crash left behind, or an answered call's as it ends.
  std::function<void(AppState&, const std::filesystem::path&, const base::Bytes& entry, std::optional<std::thread> engine)>
      spawn_keep_transcode;
  // Starts the call's audio engine thread with its start record, flags, media
  // inbox and generation; fills the thread slot and tells whether it started.
  std::function<bool(AppState&, wave::WaveEngineConfig, const wave::EngineHandle&, base::Receiver<wave::AudioDatagram>,
                     std::uint64_t generation)>
      spawn_wave_engine;
  // The clock the engine thread paces its passes by and names its frames by
  // (Orven time read from it); none: the machine's clocks and time base.
  base::Clock* engine_clock = nullptr;
  // Relays one express payload to one device of the contact (kind name for the
  // failure line); empty: the program's relay task on the process runtime.
  std::function<void(AppState&, const CallKey& device, base::Bytes payload, std::string kind)> relay_express;
  // Where the engine's datagrams go; empty: the network thread's socket.
  wave::DatagramSend media_send;
  // Where the call spools are; empty: platform::runtime_dir.
  std::function<std::expected<std::filesystem::path, std::string>()> runtime_folder;
};

// The era keys of one friendship, each kept with the root it was derived from.
struct ExpressEraKey {
  base::Secret<32> root;
  wave::ExpressKey key;
};
struct ExpressKeys {
  std::optional<ExpressEraKey> current, retired;
};

// A ring or ringback sound playing on a thread of its own.
struct RingTone {
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

struct ClockAnchors {
  base::Clock::Monotonic mono;
  base::Clock::Wall wall;
};
inline constexpr std::uint64_t kClockJumpSeconds = 120;

struct LanSighting {
  network::Ipv4Octets ip{};
  base::Clock::Monotonic at;
};

struct AvatarAsk {
  CallKey device{};
  std::uint64_t asked_at = 0;  // Orven ticks
};

struct OffGridAdd {
  std::string handle;
  CallKey proof{};
};

// One of our other devices offered or answered this call (its device when known).
struct SiblingWave {
  std::optional<CallKey> device;
  std::array<std::uint8_t, 16> call_id{};
  CallKey peer{};
};

// A background task of the application: its stop flag, its thread and the
// two handles it shares.
struct BackgroundTask {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::thread> thread;
  std::shared_ptr<void> first, second;
};

inline constexpr std::size_t kExpressReplayCap = 256;
inline constexpr std::size_t kExpressReplayTrim = 64;

struct CallPathFields {
  // Nonces of express frames accepted, oldest first; the era keys by friendship id.
  std::deque<wave::ExpressNonce> express_replay;
  std::map<CallKey, ExpressKeys> express_keys;
  // Express frames dropped are told once per kind and source a minute: any
  // host may send them.
  logging::RefusalLog express_refusals;
  // The user asked for video before the call had media.
  bool beam_armed = false;
  // What a call's beam threads and the UI thread exchange: the frames rebuilt,
  // the peer's stream description, the outgoing beam state.
  std::shared_ptr<wave::BeamSlots> beam_slots = std::make_shared<wave::BeamSlots>();
  std::optional<RingTone> ring_tone;
  bool ring_tone_shown = false;
  // The call spools a crash left were looked at (once per run).
  bool spools_recovered = false;
  CallSeams call_seams;
  // The current call, and whether it was answered on this device.
  std::optional<wave::WaveState> call;
  bool call_answered = false;
  // The times of the call offers already rung on this device.
  std::set<std::int64_t> rung_offers;
  // The ids of the waves this device dialed (the placed set, kept for the
  // process's life), of the calls that ended here (emptied past 256), of the
  // calls rejected silently and those calls' offer times.
  std::set<std::array<std::uint8_t, 16>> dialed_waves;
  std::set<std::array<std::uint8_t, 16>> ended_waves;
  std::set<std::array<std::uint8_t, 16>> rejected_waves;
  std::set<std::int64_t> rejected_offer_times;
  // A call one of our other devices offered or answered, for the call screen.
  std::optional<SiblingWave> sibling_wave;
  // The user wants video on the next call (the beam answer sets it).
  bool video_wanted = false;
  // The settings pages' audio task, stopped when a call's own audio starts.
  std::optional<BackgroundTask> pending_audio_task;
  bool audio_task_running = false;
  // The clock's fit is stale, and when a wave last asked for a fresh consensus.
  bool clock_fit_stale = false;
  std::optional<base::Clock::Monotonic> fresh_clock_asked_at;
  // The answering device media start found no address for: the punch target.
  std::optional<CallKey> pending_punch_target;
  // The generation of the last engine media start installed (the media inbox's owner).
  std::uint64_t engine_generation = 0;

  // The banner when the last consensus put our clock more than 30 s off, and by how much (s).
  bool clock_banner = false;
  std::int64_t clock_banner_offset = 0;
  std::optional<base::Clock::Monotonic> clock_verified_at;
  std::optional<ClockAnchors> clock_anchors;
  std::uint64_t clock_jump_threshold = kClockJumpSeconds;
  // The time base the consensus feeds; none: the process's.
  network::TimeBase* clock_time_base = nullptr;

  // Where our own beacon came back from, and our LAN address as learned from it.
  std::vector<LanSighting> lan_sightings;
  std::optional<network::Ipv4Octets> our_lan_ip;
  // Shared with the network thread: reflect probes are wanted; the receiver
  // forgets its reflexive state on its next datagram.
  std::shared_ptr<std::atomic<bool>> reflexive_wanted = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<network::status::InterfaceChangeFlag> reflexive_forgotten =
      std::make_shared<network::status::InterfaceChangeFlag>();

  // Whether the vault holds an avatar of a contact (by identity key), and when each device was asked for one.
  std::map<CallKey, bool> avatar_presence_cache;
  std::vector<AvatarAsk> avatar_asks;
  // The handle an off-grid add listens for, once its proof is derived.
  std::optional<OffGridAdd> pending_offgrid;
};

}  // namespace qorvat::app
