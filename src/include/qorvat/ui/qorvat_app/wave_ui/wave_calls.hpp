#pragma once
// Calls between this device and one friend, on the UI thread: the call's
// lifecycle (dial, ring, answer, active, end), the signals received and sent
// (each on the chat lane, with an express copy fired to every path and relay
// device), the call secret and the media start, and the call screen's buttons.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qorvat/wave/beam_session.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::wave_ui {

using app::AppState;
using Key32 = std::array<std::uint8_t, 32>;
using CallId = std::array<std::uint8_t, 16>;
using wave::WaveOutcome;
using wave::WavePhase;
using wave::WaveSignal;

// ---- Call state and lifecycle ----

inline logging::LogValue log_text(std::string s) { return logging::LogValue::of_text(std::move(s)); }

// A call id as logs print it: its first four bytes in lower-case hex.
std::string wave_log_id(const CallId& id);
// A 32-byte key as logs print it: its first four bytes in hex.
std::string key_log_id(std::span<const std::uint8_t, 32> key);
// The first eight bytes of the id read as one value (spool names, keep jobs).
std::uint64_t wave_short_id(const CallId& id);
// Those eight bytes in lower-case hex, in the id's byte order.
std::string short_id_hex(const CallId& id);

// A signal of `kind` about the call `id`.
WaveSignal wave_signal(conversation::CallSignalKind kind, const CallId& id);

// Releases what a call holds: the engine handle dropped (its thread detached),
// the spool key wiped and freed. The other fields stay; no call: nothing.
void teardown_wave(std::optional<wave::WaveState>& call);
// Raises the task's stop flag, drops its shared handles and detaches its thread.
void release_task_handle(std::optional<app::BackgroundTask>& task);
// The index of the first contact whose key equals `key`.
std::optional<std::size_t> contact_index_by_key(std::span<const types::Contact> contacts, const Key32& key);
// A copy of the last summary an engine published, or none.
std::optional<wave::WaveSummary> wave_summary_snapshot(const AppState& app);

// ---- Incoming signals ----

// Applies one received signal (live from the contact, an express one, or a
// history row with its own-side flag) to the call state.
void handle_wave_signal(AppState& app, std::size_t contact, const WaveSignal& signal,
                        const std::optional<Key32>& offer_lane_key, std::int64_t time, bool from_history,
                        bool from_our_side);
// The seam's form.
void handle_wave_signal_from(AppState& app, std::size_t contact, const WaveSignal& signal,
                             const app::WaveSignalSource& source);
// Asks the clock-consensus client for a fresh fit when ours is stale (at most
// once per 600 s).
void request_fresh_clock(AppState& app);
// The ring notification's name and setting (this platform shows none); the name.
std::string notify_incoming_wave(AppState& app, std::size_t contact);

// ---- Dialing, answering and the call buttons ----

void dial_wave(AppState& app, std::size_t contact);
void answer_wave(AppState& app);
// The call screen's buttons clicked since the last pass, acted on; false when none was.
bool on_wave_action_button(QorvatApp& app);

// ---- Call secret and media start ----

// BLAKE3 derive_key under the wave secret context over (lane key, id, offer
// nonce, answer nonce); none for an index out of range or a contact without chains.
std::optional<base::Secret<32>> derive_wave_secret(const AppState& app, std::size_t contact, const Key32& lane_key,
                                                   const CallId& id, const Key32& offer_nonce,
                                                   const Key32& answer_nonce);

struct MediaStart {
  std::optional<wave::EngineHandle> engine;
  std::optional<wave::WaveSpool> spool;
};
// Aims the media, opens and registers the spool, publishes the peer, installs
// a fresh media inbox and spawns the engine through the call seam.
MediaStart start_wave_media(AppState& app, std::size_t contact, std::uint64_t short_id,
                            const std::optional<base::Secret<32>>& secret, bool caller);

// The program's engine start: the thread "wave-engine" on the process's
// audio bridge, media slots, call screen slots and calibration queue, its
// datagrams queued for the network thread's socket; the thread lands in the
// handle's slot.
bool start_wave_engine_thread(AppState& app, wave::WaveEngineConfig config, const wave::EngineHandle& engine,
                              base::Receiver<wave::AudioDatagram> inbox, std::uint64_t generation);

// Raises the stop flag of the call's engine and waits for its thread to end.
void stop_and_join_engine(AppState& app);
// What a call's beam sessions meet of the program.
wave::BeamHandles beam_handles(AppState& app);
// The call screen's beam button: stops a sending beam, or logs why no camera can start.
void toggle_call_beam(AppState& app);

// LAN-scoped or local (10/8, 172.16/12, 192.168/16, 100.64/10, 169.254/16,
// 127/8, fc00::/7, fe80::/10, ::1; IPv4-mapped judged as IPv4).
bool lan_scope_of_addr(const network::SocketAddr& addr);
// Whether the engine may use its LAN tiers toward `peer`: private IPv4 (not
// 100.64/10), link-local, ULA, or a public IPv6 in the /64 of our own IPv6
// reflexive address.
bool lan_class_addr(const network::SocketAddr& peer, const std::optional<network::SocketAddr>& own_reflexive);

// The spool register entry's name and value, and the spool file's name.
std::string spool_entry_name(const CallId& id);
std::string spool_file_name(const CallId& id);
base::Bytes spool_register(const base::Secret<32>& key, const Key32& peer, std::int64_t offer_time);

// The ranked candidates of one device of the contact, and over all its devices.
std::vector<app::sync::RankedAddress> device_address_candidates(const types::Contact& contact, const Key32& device,
                                                                const std::optional<network::Ipv4Octets>& local_ip);
std::vector<app::sync::RankedAddress> contact_address_list(const types::Contact& contact);
std::vector<network::SocketAddr> strip_address_ranks(std::span<const app::sync::RankedAddress> ranked);
bool addr_list_contains(std::span<const network::SocketAddr> list, const network::SocketAddr& addr);
// Appends unless held already, unspecified or loopback.
void push_unique_addr(std::vector<network::SocketAddr>& list, const network::SocketAddr& addr);

// ---- Sending signals and the express signal ----

// The chat lane copy and its row (pushed to the siblings), then the express
// copy unless an offer; whether the chat lane took it.
bool send_wave_signal(AppState& app, std::size_t contact, const WaveSignal& signal, std::int64_t time);
void fire_express_signal(AppState& app, std::size_t contact, const WaveSignal& signal, std::int64_t stamp,
                         const std::optional<Key32>& lane_key);
// One relay of one payload to one device; logs its failure and wipes the signing seed.
boost::asio::awaitable<void> relay_express_task(std::shared_ptr<network::zemk::Relay> relay,
                                                network::wire::FrameSigner keys, base::Bytes payload, Key32 device,
                                                std::string kind);

// ---- Ending a call ----

void hangup_wave(AppState& app);
// A spool dropped unkept: its key wiped, its file unlinked, its register entry deleted.
void discard_spool(AppState& app, const CallId& id, wave::WaveSpool& spool);
// The call's spool discarded when it still holds one, then teardown_wave.
void release_call(AppState& app);
// Hands a call's spool (its path and register entry) and the engine thread
// still writing it to a "wave-keep" thread; its result comes back on the
// application's one keep result channel.
void spawn_call_keep(AppState& app, const std::filesystem::path& path, const base::Bytes& entry,
                     std::optional<std::thread> engine);
void end_wave(AppState& app, WaveOutcome outcome, std::int64_t offer_time);

// Every call seam of the drain, the receive path, the dispatcher and the input.
void fill_wave_seams(QorvatApp& app);

}  // namespace qorvat::ui::wave_ui
