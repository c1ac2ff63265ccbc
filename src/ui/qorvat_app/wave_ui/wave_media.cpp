// A call turning active: its shared secret, where its media is first aimed,
// its recording spool and that spool's register entry, the process-wide
// values the network side reads, a fresh media inbox and the engine's start.
// Also the address functions the express signal and the drought probes share.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "base/event_wake.hpp"
#include "base/file_system.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/wave/beam_session.hpp"
#include "qorvat/wave/engine.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::ui::wave_ui {
namespace {

using logging::LogValue;
using network::SocketAddr;

// Brings a call's media up and down. derive_wave_secret makes the call secret; start_wave_media
// takes it, picks the peer address, sets up the recording spool, fills the shared media slots,
// attaches a new inbox and has the engine started through a seam; stop_and_join_engine ends the
// thread. The engine runs on its own thread and meets the UI side through its flags, the media
// slots and the inbox, which carries a generation number. The address helpers work only on the
// contact and addresses passed to them.
constexpr std::string_view kWaveSecretContext = "QORVAT_WAVE_v1 wave secret";
// Stands for "no peer address yet". The engine is started with it all the same, and sending
// follows the peer's first authenticated packet.
const SocketAddr kSentinel = SocketAddr::v4({0, 0, 0, 0}, 0);

// Packs both sides into 32 bits, first octet highest, and compares the top bits. For octets 172,
// 20 against {172, 16} with 12 bits the mask is 0xFFF00000 and both sides give 0xAC100000, a
// match; octets 172, 32 give 0xAC200000, no match.
bool in_v4(const network::Ipv4Octets& a, std::initializer_list<std::uint8_t> prefix, unsigned bits) {
  std::uint32_t v = 0, p = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | a[i];
  std::size_t i = 0;
  // Octets left out of the prefix stay zero. The prefix may have at most four, since a fifth would
  // push the shift count out of range.
  for (std::uint8_t b : prefix) p |= static_cast<std::uint32_t>(b) << (24 - 8 * i++);
  // Zero bits is a case of its own because shifting a 32-bit value by 32 is undefined in C++.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (v & mask) == (p & mask);
}

bool private_v4(const network::Ipv4Octets& a) {
  return in_v4(a, {10}, 8) || in_v4(a, {172, 16}, 12) || in_v4(a, {192, 168}, 16);
}

bool link_local_v4(const network::Ipv4Octets& a) { return in_v4(a, {169, 254}, 16); }

// The mask drops the lowest bit, so a first octet of 0xFC or 0xFD matches.
bool ula_v6(const network::Ipv6Octets& a) { return (a[0] & 0xFE) == 0xFC; }
// Only the top two bits of the second octet count, so 0x80 through 0xBF match after 0xFE.
bool link_local_v6(const network::Ipv6Octets& a) { return a[0] == 0xFE && (a[1] & 0xC0) == 0x80; }
bool loopback_v6(const network::Ipv6Octets& a) {
  return std::all_of(a.begin(), a.end() - 1, [](std::uint8_t b) { return b == 0; }) && a[15] == 1;
}

// The seam's folder takes precedence over the platform's runtime directory. An empty result, for
// no folder or one that cannot be made private, means the call runs without a recording spool.
std::optional<std::filesystem::path> spool_folder(AppState& app) {
  auto folder = app.call_seams.runtime_folder ? app.call_seams.runtime_folder() : platform::runtime_dir();
  if (!folder) return std::nullopt;
  // Kept private to this user: never a folder others may plant entries in.
  if (!platform::ensure_private_dir(*folder)) return std::nullopt;
  return *folder;
}

// A missing setting and one stored as another type both come back empty; only a stored float
// counts.
std::optional<float> device_setting_float(const AppState& app, const std::string& key) {
  const qxd::QxdType* value = app::setting_value(app::loaded_settings(app), key);
  if (value == nullptr) return std::nullopt;
  if (const float* f = value->get_if<float>()) return *f;
  return std::nullopt;
}

// Without loaded settings or a named audio route the levels are marked forbidden and nothing is
// read. Otherwise they are looked up by the input's label, so calibration made on one input is not
// applied to another with a different label.
wave::StoredLevels stored_levels(AppState& app) {
  wave::StoredLevels levels;
  const std::string route = app.services->audio_route().label();
  if (app::loaded_settings(app) == nullptr || route.empty()) {
    levels.forbidden = true;
    return levels;
  }
  const std::string input = app.services->audio_route().input_label();
  levels.voiced = device_setting_float(app, app::settings_key::voice_cal(input, "voiced"));
  const std::optional<float> quiet = device_setting_float(app, app::settings_key::voice_cal(input, "floor"));
  // A stored quiet level of zero or below counts as not stored; the voiced level is passed on as
  // read.
  if (quiet && *quiet > 0.0f) levels.quiet = quiet;
  return levels;
}

// Picks the first address for media. With the answering device known, only that device's
// candidates are considered, and the contact's best address is not used as a fallback, since it
// may belong to another device.
SocketAddr aim_media(AppState& app, std::size_t contact, const std::optional<Key32>& peer_device) {
  if (contact >= app.contacts.size()) {
    logging::info("WAVE: no direct address \u2014 engine up on the sentinel; TX will follow the peer's first authenticated packet");
    return kSentinel;
  }
  const types::Contact& c = app.contacts[contact];
  if (peer_device) {
    std::vector<app::sync::RankedAddress> ranked = device_address_candidates(c, *peer_device, app::sync::our_local_ip(app));
    // Highest rank first, so front() is the best candidate; equal ranks keep their order.
    std::ranges::stable_sort(ranked, std::greater<>{}, &app::sync::RankedAddress::rank);
    if (!ranked.empty()) {
      logging::info("WAVE: media aimed at {} \u2014 the answering device {}",
                    {LogValue::of_addr(ranked.front().addr.to_log()), log_text(key_log_id(*peer_device))});
      return ranked.front().addr;
    }
    logging::info("WAVE: no reachable address for the answering device {} \u2014 TX waits for its first packet",
                  {log_text(key_log_id(*peer_device))});
    // Our own reflexive address is sought again when there is none or when it only has LAN scope.
    // The device is then noted as the pending punch target and the call goes on without an
    // address.
    if (!app.reflexive_address || lan_scope_of_addr(*app.reflexive_address)) app::spawn_reflexive_reseed(app);
    app.pending_punch_target = *peer_device;
    return kSentinel;
  }
  if (const std::optional<app::sync::BestAddrs> best = app::sync::contact_best_addrs(c)) return best->primary;
  logging::info("WAVE: no direct address \u2014 engine up on the sentinel; TX will follow the peer's first authenticated packet");
  return kSentinel;
}

// The register entry is a durable commit: it goes to the seal worker, which
// logs how it went.
void register_spool(AppState& app, const CallId& id, const base::Secret<32>& key, const Key32& peer,
                    std::int64_t offer_time) {
  std::shared_ptr<yelb::DeviceVault> vault = app.storage;
  if (!vault) return;
  // The job owns all it uses: the vault pointer, the entry name, the serialized value and the id
  // for the log. It does not touch app, as it runs later on the worker.
  const bool posted = app::post_boxed_job(
      app.seal_worker, [vault = std::move(vault), name = spool_entry_name(id),
                        value = spool_register(key, peer, offer_time), shown = short_id_hex(id)]() mutable {
        auto put = vault->put(vault->named_key(name), value);
        // The serialized value contains the spool key, so it is wiped once the put has returned,
        // whether that worked or not.
        base::wipe(std::span(value));
        if (put) {
          logging::info("WAVE: spool register persisted ({})", {log_text(shown)});
        } else {
          logging::info("WAVE: spool register persist FAILED ({}) \u2014 a crash mid-wave loses this recording",
                        {log_text(yelb::yelb_error_fmt(put.error()))});
        }
      });
  // A job that was not taken cannot log its own result, so the failure is reported here. The call
  // goes on either way.
  if (!posted) {
    logging::info("WAVE: spool register persist FAILED (the seal worker has ended) \u2014 a crash mid-wave loses this "
                  "recording");
  }
}

}  // namespace

// Both ends must feed the same bytes in the same order to reach the same secret: lane key at 0 to
// 31, call id at 32 to 47, offer nonce at 48 to 79, answer nonce at 80 to 111. The result is empty
// for a contact index out of range or a friendship that is not held.
std::optional<base::Secret<32>> derive_wave_secret(const AppState& app, std::size_t contact, const Key32& lane_key,
                                                   const CallId& id, const Key32& offer_nonce,
                                                   const Key32& answer_nonce) {
  if (contact >= app.contacts.size()) return std::nullopt;
  const std::optional<types::Id32>& friendship = app.contacts[contact].friendship_id;
  if (!friendship) return std::nullopt;
  const bool held = std::ranges::any_of(app.friendships, [&](const auto& f) { return f.first == *friendship; });
  if (!held) return std::nullopt;
  std::array<std::uint8_t, 112> input{};
  std::ranges::copy(lane_key, input.begin());
  std::ranges::copy(id, input.begin() + 32);
  std::ranges::copy(offer_nonce, input.begin() + 48);
  std::ranges::copy(answer_nonce, input.begin() + 80);
  base::Secret<32> secret = primitives::blake3_derive_key(kWaveSecretContext, input);
  // The buffer holds a copy of the lane key, so it is cleared before the function returns.
  base::wipe(input);
  for (std::size_t i = 0; i < input.size(); i += 8) {
    volatile std::uint64_t* word = reinterpret_cast<volatile std::uint64_t*>(input.data() + i);
    *word = 0;
  }
  return secret;
}

// The media slots and the inbox are set up before the engine is spawned, so it finds them in
// place. A result without an engine means media is not running; it may still carry a spool, which
// the caller has to keep or discard.
MediaStart start_wave_media(AppState& app, std::size_t contact, std::uint64_t short_id,
                            const std::optional<base::Secret<32>>& secret, bool caller) {
  (void)short_id;
  MediaStart result;
  if (!secret) {
    logging::info("WAVE: no secret \u2014 media engine not started");
    return result;
  }
  wave::MediaSlots& media = *app.services->network_tables().media;
  media.note_media_start(qxd::OrvenTime::now(app.clock()));
  // activate stores the answering device on the call before it gets here; set later, it would have
  // no influence on where media is aimed.
  const std::optional<Key32> peer_device = app.call ? app.call->peer_device : std::nullopt;
  const SocketAddr peer = aim_media(app, contact, peer_device);

  std::optional<std::filesystem::path> spool_path;
  if (const std::optional<std::filesystem::path> folder = spool_folder(app); folder && app.call) {
    spool_path = *folder / spool_file_name(app.call->call_id);
    // Each start draws a new random key, which goes to the register and the engine alike. The
    // register entry matters because without it a crash during the call loses the recording.
    base::Secret<32> key;
    primitives::random_bytes(key.span());
    result.spool = wave::WaveSpool{*spool_path, key};
  }
  if (app.call && result.spool) {
    register_spool(app, app.call->call_id, result.spool->key, app.call->peer_party, app.call->offer_time);
  }
  // The first value tells whether the key after it counts: 1 with a known device, 0 when the key
  // is only filler.
  wave::publish_wave_peer_device(media, peer_device ? 1 : 0, peer_device.value_or(Key32{}));
  media.set_live_addr(peer);
  if (app.call) {
    // The new session's video inbox is in place before the one the call held stops.
    auto session = std::make_shared<wave::BeamReceiveSession>(
        wave::start_beam_threads(secret->span(), caller, beam_handles(app)));
    std::shared_ptr<wave::BeamReceiveSession> replaced = std::exchange(app.call->beam_receive, std::move(session));
    replaced.reset();
  }

  wave::WaveEngineConfig config;
  config.call_secret = *secret;
  config.peer_addr = peer;
  config.stored = stored_levels(app);
  if (result.spool) config.spool_key = result.spool->key;
  config.spool_path = spool_path;
  config.offerer = caller;
  config.lan_class = lan_class_addr(peer, app.reflexive_address);

  auto [inbox, arrivals] = base::channel<wave::AudioDatagram>();
  // The number goes up with each start and is given to both inbox and engine. The detach further
  // down names it, so it refers to the inbox of this start.
  const std::uint64_t generation = ++app.engine_generation;
  media.attach_wave_media(std::move(inbox), generation);
  media.set_live_call(true);
  // The device side names the routes it opened; none: it has no session.
  const wave::AudioBridge& bridge = app.services->audio_bridge();
  // Having no audio device is only logged; the engine is started regardless.
  if (bridge.audio_route_label().empty() && bridge.audio_input_label().empty()) {
    logging::info("WAVE: audio session did NOT open \u2014 this wave has no microphone and no speaker (see the AUDIO line above)");
  }

  wave::EngineHandle engine{std::make_shared<wave::EngineFlags>(), std::make_shared<wave::EngineThread>()};
  // An unset seam counts as a failed spawn. The config and the receiving end of the inbox are
  // moved away here and must not be used afterwards.
  const bool spawned = app.call_seams.spawn_wave_engine &&
                       app.call_seams.spawn_wave_engine(app, std::move(config), engine, std::move(arrivals), generation);
  // No engine will read the inbox attached above, so it is detached again.
  if (!spawned) {
    logging::info("WAVE: engine thread spawn failed");
    (void)media.detach_wave_media(generation);
    return result;
  }
  result.engine = std::move(engine);
  return result;
}

// The owner member shares ownership of the services and the beam slots, so both stay alive as long
// as a holder of these handles does, even if the app lets go of them first.
wave::BeamHandles beam_handles(AppState& app) {
  services::Services& s = *app.services;
  using Kept = std::pair<std::shared_ptr<services::Services>, std::shared_ptr<wave::BeamSlots>>;
  return wave::BeamHandles{
      .media = *s.network_tables().media,
      .beam = *app.beam_slots,
      .screen = s.call_screen(),
      .wait = wave::real_beam_wait(),
      .log = wave::program_wave_log(),
      .owner = std::make_shared<const Kept>(app.services, app.beam_slots),
  };
}

// toggle_beam works on an optional slot while the call keeps a shared pointer, so the slot is
// moved out, toggled and put back.
void toggle_call_beam(AppState& app) {
  std::optional<wave::BeamSendSlot> send;
  if (app.call && app.call->beam_send) send = std::move(*app.call->beam_send);
  wave::toggle_beam(app.call, app.call && app.call->wave_secret, send, *app.beam_slots, wave::program_wave_log());
  // The slot the call held was moved from, so the pointer has to be replaced in both cases: a new
  // slot when one came back, null when none did.
  if (app.call) app.call->beam_send = send ? std::make_shared<wave::BeamSendSlot>(std::move(*send)) : nullptr;
}

bool start_wave_engine_thread(AppState& app, wave::WaveEngineConfig config, const wave::EngineHandle& engine,
                              base::Receiver<wave::AudioDatagram> inbox, std::uint64_t generation) {
  // Both parts are needed before a thread exists: the flags are how it is told to stop, the holder
  // is how it is joined later.
  if (!engine.flags || !engine.thread) return false;
  services::Services& s = *app.services;
  // The engine paces itself and names its frames by the machine's clocks,
  // whatever clock the UI thread measures its intervals with, unless the
  // engine clock seam names one.
  base::Clock* paced = app.call_seams.engine_clock;
  std::function<std::int64_t()> orven_now = [] { return network::process_time_base().now_ticks(); };
  // With a seam clock, pacing and time stamps read the same source; without one, pacing uses the
  // system clock and stamps use the process time base. The lambda keeps a bare pointer, so the
  // clock must outlive the engine.
  if (paced) orven_now = [paced] { return qxd::OrvenTime::now(*paced); };
  wave::WaveEngineHandles handles{
      .bridge = s.audio_bridge(),
      .media = *s.network_tables().media,
      .send = app.call_seams.media_send ? app.call_seams.media_send : s.wave_datagram_send(),
      .screen = s.call_screen(),
      .last_wave = s.last_wave(),
      .calibration = s.calibration_results(),
      .flags = engine.flags,
      .inbox = std::move(inbox),
      .generation = generation,
      .clock = paced ? *paced : base::system_clock(),
      .orven_now = std::move(orven_now),
      .files = base::posix_file_system(),
      .log = wave::program_wave_log(),
      .wake_ui = [wake = app.event_wake] { base::post_event(wake, app::kWakeEvent); },
      .clock_source =
          [] {
            network::TimeBase& base = network::process_time_base();
            const network::TimeBaseReading r = base.now(base.mono_ticks());
            return wave::ClockReading{static_cast<wave::ClockSource>(r.lock), r.uncertainty_ns};
          },
      .owner = app.services,
  };
  // The thread object is stored under the same mutex that stop_and_join_engine takes it out under,
  // so neither side sees it half moved.
  const std::scoped_lock lock(engine.thread->mu);
  engine.thread->thread = wave::spawn_wave_engine(std::move(config), std::move(handles));
  return true;
}

// Raises the stop flag before joining, since the join waits until the engine ends. It does nothing
// without a call or an engine, and a second run finds the thread already taken.
void stop_and_join_engine(AppState& app) {
  if (!app.call || !app.call->engine) return;
  const wave::EngineHandle& engine = *app.call->engine;
  if (engine.flags) engine.flags->stop.store(1);
  if (!engine.thread) return;
  std::optional<std::thread> thread;
  {
    const std::scoped_lock lock(engine.thread->mu);
    // The thread is moved out under the lock and joined after its release, so the mutex is not
    // held for the length of the join.
    thread = std::exchange(engine.thread->thread, std::nullopt);
  }
  if (thread && thread->joinable()) thread->join();
}

// Wider than lan_class_addr: loopback counts as LAN scope here but not as LAN class there.
bool lan_scope_of_addr(const SocketAddr& addr) {
  const network::IpAddr ip = addr.ip.normalized();
  if (network::is_private_ip(ip)) return true;
  if (!ip.is_v6) return link_local_v4(ip.v4_octets()) || ip.v4_octets()[0] == 127;
  return loopback_v6(ip.octets);
}

// Tells whether the peer looks to be on our own network: private or link-local v4, link-local or
// unique-local v6, or a v6 address that shares our own prefix.
bool lan_class_addr(const SocketAddr& peer, const std::optional<SocketAddr>& own_reflexive) {
  const network::IpAddr ip = peer.ip.normalized();
  // This also covers the sentinel, so a call started without an address is not classed as LAN.
  if (ip.is_unspecified()) return false;
  if (!ip.is_v6) {
    const network::Ipv4Octets a = ip.v4_octets();
    return private_v4(a) || link_local_v4(a);
  }
  if (link_local_v6(ip.octets) || ula_v6(ip.octets)) return true;
  // The prefix comparison needs a true v6 address of our own; with none, a v4 one or a v4 one in
  // mapped form the answer is no.
  if (loopback_v6(ip.octets) || !own_reflexive || !own_reflexive->ip.is_v6 || own_reflexive->ip.mapped_v4()) {
    return false;
  }
  // Compares the first 64 bits. Two addresses that differ only in the last eight octets match; a
  // difference in the eighth octet is already another network.
  return std::equal(ip.octets.begin(), ip.octets.begin() + 8, own_reflexive->ip.octets.begin());
}

// The register entry and the spool file are both named from the same short id, so either name can
// be worked out from the call.
std::string spool_entry_name(const CallId& id) { return "wave.spool." + short_id_hex(id); }

std::string spool_file_name(const CallId& id) { return "wavespool-" + short_id_hex(id) + ".tmp"; }

// The layout is the spool key (32 bytes), the peer (32 bytes) and the offer time (8 bytes), 72 in
// all. Whatever reads the entry depends on this order.
base::Bytes spool_register(const base::Secret<32>& key, const Key32& peer, std::int64_t offer_time) {
  base::Bytes out(key.span().begin(), key.span().end());
  out.insert(out.end(), peer.begin(), peer.end());
  auto t = static_cast<std::uint64_t>(offer_time);
  // Lowest byte first: a time of 0x0102 is written as 02, 01 and six zero bytes. The cast to
  // unsigned keeps the shifts well defined for a negative time as well.
  for (int i = 0; i < 8; ++i, t >>= 8) out.push_back(static_cast<std::uint8_t>(t & 0xFF));
  return out;
}

std::vector<app::sync::RankedAddress> device_address_candidates(const types::Contact& contact, const Key32& device,
                                                                const std::optional<network::Ipv4Octets>& local_ip) {
  std::vector<app::sync::AddressCandidate> candidates;
  for (const types::ContactDevice& d : contact.devices) {
    if (d.device_key == device) candidates.push_back({d.public_addr, d.lan_addr});
  }
  std::optional<SocketAddr> last_known;
  // contact.ip names no device, so it counts for this one only if it is the active device or, with
  // no active device, if its key is the contact's own pubkey. Otherwise another device's address
  // could be taken for this one's.
  if (contact.ip && (contact.active_device == device || (!contact.active_device && contact.pubkey == device))) {
    last_known = contact.ip;
  }
  return app::sync::rank_address_candidates(candidates, last_known, app::sync::LanFilter::of_local(local_ip));
}

// The whole-contact counterpart of device_address_candidates: it uses contact.ip whichever device
// is active and accepts all LAN addresses, where the other filters them by our local address.
std::vector<app::sync::RankedAddress> contact_address_list(const types::Contact& contact) {
  const std::vector<app::sync::AddressCandidate> candidates = app::sync::contact_address_candidates(contact);
  return app::sync::sorted_device_entries(
      app::sync::rank_address_candidates(candidates, contact.ip, app::sync::LanFilter::accept_all()));
}

// The order is kept, so a caller that wants the best address first has to sort before this.
std::vector<SocketAddr> strip_address_ranks(std::span<const app::sync::RankedAddress> ranked) {
  std::vector<SocketAddr> out;
  out.reserve(ranked.size());
  for (const app::sync::RankedAddress& r : ranked) out.push_back(r.addr);
  return out;
}

bool addr_list_contains(std::span<const SocketAddr> list, const SocketAddr& addr) {
  return std::ranges::find(list, addr) != list.end();
}

// The path lists of the express signal are built through this check. An unusable or repeated
// address is dropped silently, and a repeated one keeps its first, earlier place.
void push_unique_addr(std::vector<SocketAddr>& list, const SocketAddr& addr) {
  if (!app::usable_express_source(addr) || addr_list_contains(list, addr)) return;
  list.push_back(addr);
}

}  // namespace qorvat::ui::wave_ui
