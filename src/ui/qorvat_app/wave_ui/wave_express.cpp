// A call signal sent: its chat lane copy (the reliable one) with its own row,
// and its express copy, sealed under each era key that fits and sent at once
// to every direct path and, through the service relay, to the contact's devices.

#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "logging/log.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/express_payload.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/mod.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::ui::wave_ui {
namespace {

using conversation::CallSignalKind;
using logging::LogValue;
using network::SocketAddr;

// Sends a call signal twice over. send_wave_signal puts it in the chat lane, stores its row and
// then hands anything but an offer to fire_express_signal. That one works out era keys, direct
// paths and relay devices from the friendship, the contact and, when it matches, the live call; it
// seals one payload per key and sends each payload to each path and device. Nothing here waits for
// delivery: datagram results are dropped, and the program's relay task only logs a failed send.
std::string kind_name(CallSignalKind kind) { return std::string(conversation::call_signal_name(kind)); }

// Only a signal with a device key sets key_present, so that field tells whether key counts. The
// nonce travels in the control's value field.
wave::WaveControl control_of(const WaveSignal& signal) {
  wave::WaveControl c;
  c.kind = signal.sub_kind;
  c.id = signal.id;
  c.value = signal.nonce;
  if (signal.dev) {
    c.key_present = 1;
    c.key = *signal.dev;
  }
  return c;
}

// The keys to seal under: an offer under every era the friendship keeps;
// anything else under the key the peer was heard with first, then the current era's.
std::vector<wave::ExpressKey> era_keys(AppState& app, const app::CallKey& friendship, CallSignalKind kind,
                                       const wave::WaveState* call) {
  // Either era can be missing, so the list may come back empty; the caller then has no payload to
  // send.
  const app::ExpressEraKeys held = app::express_era_keys(app, friendship);
  std::vector<wave::ExpressKey> keys;
  if (kind == CallSignalKind::offer) {
    if (held.current) keys.push_back(*held.current);
    if (held.retired) keys.push_back(*held.retired);
    return keys;
  }
  if (call != nullptr && call->pinned_express_key) keys.push_back(*call->pinned_express_key);
  // The current key is added only when it differs from the pinned one: pinned K1 with current K1
  // gives one key, pinned K1 with current K2 gives K1 and then K2. Without the check the same
  // signal would go out twice under one key.
  if (held.current && (keys.empty() || !(keys.front() == *held.current))) keys.push_back(*held.current);
  return keys;
}

// Adds the addresses of one device, public before LAN. A device key that the contact does not list
// adds nothing.
void push_device_addresses(std::vector<SocketAddr>& paths, const types::Contact& contact, const Key32& device) {
  for (const types::ContactDevice& d : contact.devices) {
    if (d.device_key != device) continue;
    if (d.public_addr) push_unique_addr(paths, *d.public_addr);
    if (d.lan_addr) push_unique_addr(paths, *d.lan_addr);
  }
}

// Builds the target list in sending order without duplicates. An offer or an anchor spreads over
// the contact's candidate addresses; the other kinds stay with the places tied to this call's
// peer.
std::vector<SocketAddr> direct_paths(AppState& app, const types::Contact& contact, CallSignalKind kind,
                                     const wave::WaveState* call) {
  std::vector<SocketAddr> paths;
  if (const std::optional<SocketAddr> live = wave::wave_peer_addr(*app.services->network_tables().media)) {
    push_unique_addr(paths, live->normalized());
  }
  const bool validated = app::sync::has_validated_path(contact);
  if (kind != CallSignalKind::offer && kind != CallSignalKind::anchor) {
    if (call != nullptr) {
      if (call->last_express_from) push_unique_addr(paths, *call->last_express_from);
      if (call->peer_device) push_device_addresses(paths, contact, *call->peer_device);
    }
    // The validated path is the last resort for these kinds: it is used only when live media, the
    // last express source and the peer's device gave no usable address.
    if (paths.empty() && validated) push_unique_addr(paths, contact.validated_path->addr);
    return paths;
  }
  std::vector<app::sync::RankedAddress> ranked;
  // Once the peer's device is known, an anchor puts that device's addresses first, best rank
  // leading. The stable sort keeps the given order among equal ranks.
  if (kind == CallSignalKind::anchor && call != nullptr && call->peer_device) {
    ranked = device_address_candidates(contact, *call->peer_device, app::sync::our_local_ip(app));
    std::ranges::stable_sort(ranked, std::greater<>{}, &app::sync::RankedAddress::rank);
  } else {
    ranked = contact_address_list(contact);
  }
  for (const SocketAddr& a : strip_address_ranks(ranked)) push_unique_addr(paths, a);
  // Adds what the ranking left out, but only for devices the contact still holds. This runs for an
  // anchor too, so its list is not limited to the peer's device.
  for (const types::ContactDevice& d : contact.devices) {
    if (!app::contact_holds_device(contact, d.device_key)) continue;
    if (d.public_addr) push_unique_addr(paths, *d.public_addr);
    if (d.lan_addr) push_unique_addr(paths, *d.lan_addr);
  }
  if (validated) push_unique_addr(paths, contact.validated_path->addr);
  return paths;
}

std::vector<Key32> relay_devices(const types::Contact& contact, CallSignalKind kind) {
  // These four kinds take the relay even when a direct path is validated; the rest use it only
  // without one. With a validated path a busy gets an empty list, while a hangup still gets the
  // contact's device keys.
  const bool always = kind == CallSignalKind::offer || kind == CallSignalKind::answer ||
                      kind == CallSignalKind::hangup || kind == CallSignalKind::anchor;
  if (!always && app::sync::has_validated_path(contact)) return {};
  return app::sync::contact_device_keys(contact);
}

// The program's relay: one task per payload and device on the process runtime.
void program_relay(AppState& app, const Key32& device, base::Bytes payload, std::string kind) {
  const std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  auto clients = app.services->service_clients();
  // Without device keys or service clients the payload is dropped here, with no log line.
  if (!keys || !clients) return;
  auto relay = std::make_shared<network::zemk::ServiceRelay>(network::zemk::RelayEndpoint{
      clients->endpoint([] { return network::process_time_base().now_ticks(); }), app.services->locked_out_devices()});
  // The task is detached and outlives this function, so the relay, signer, payload, device and
  // kind are all handed over by value. Its outcome shows only in its own log line.
  boost::asio::co_spawn(clients->process_runtime().executor(),
                        relay_express_task(std::move(relay), network::wire::frame_signer_of(keys->ed25519(), keys),
                                           std::move(payload), device, std::move(kind)),
                        boost::asio::detached);
}

}  // namespace

// The chat lane goes first: if it refuses the message, no row is stored, no express copy is sent
// and the result is false. After that the result is true, whatever becomes of the express copy.
bool send_wave_signal(AppState& app, std::size_t contact, const WaveSignal& signal, std::int64_t time) {
  app::ChatMessage message;
  message.timestamp = time;
  message.control = signal;
  if (!app::send_chat_message(app, contact, message)) return false;
  conversation::MessageRow row;
  row.timestamp = time;
  row.is_outgoing = true;
  row.notified = true;
  row.control = signal;
  // The merge is skipped when no conversation can be materialized; the row is persisted and pushed
  // to the fleet history either way.
  if (conversation::Conversation* conv = app::materialize_conversation(app, contact)) {
    conversation::merge_message_row(*conv, row);
  }
  const conversation::MessageRow rows[] = {row};
  app::persist_conversation_rows(app, contact, rows);
  app::push_fleet_history_for_contact(app, contact, rows, true);
  // An offer's express copy can carry the lane key, which is not at hand here, so an offer has to
  // be fired by a separate fire_express_signal call that can pass it.
  if (signal.sub_kind != static_cast<std::uint8_t>(CallSignalKind::offer)) {
    fire_express_signal(app, contact, signal, time, std::nullopt);
  }
  return true;
}

void fire_express_signal(AppState& app, std::size_t contact, const WaveSignal& signal, std::int64_t stamp,
                         const std::optional<Key32>& lane_key) {
  if (contact >= app.contacts.size()) return;
  const std::optional<CallSignalKind> kind = conversation::call_signal_kind(signal);
  const types::Contact& c = app.contacts[contact];
  if (!kind || !c.friendship_id) return;
  // A friendship id on the contact is not enough: the friendship itself must be held, or no
  // express copy is sent.
  const bool chains = std::ranges::any_of(app.friendships, [&](const auto& f) { return f.first == *c.friendship_id; });
  if (!chains) return;
  // The live call lends its pinned key and peer device only when both call id and party match. For
  // a busy sent to a second caller, call is null and the running call's values stay out of it.
  const wave::WaveState* call =
      app.call && app.call->call_id == signal.id && app.call->peer_party == c.identity_key ? &*app.call : nullptr;
  const bool beam = *kind == CallSignalKind::offer && call != nullptr && call->beam_requested;
  std::vector<base::Bytes> payloads;
  const std::vector<wave::ExpressKey> keys = era_keys(app, *c.friendship_id, *kind, call);
  for (const wave::ExpressKey& key : keys) {
    // A key that yields no payload is skipped and the others still go out. Each payload carries
    // the same stamp and control.
    std::optional<base::Bytes> sealed =
        wave::build_express_payload(key, static_cast<std::uint64_t>(stamp), lane_key, control_of(signal), beam);
    if (sealed) payloads.push_back(std::move(*sealed));
  }
  const std::vector<SocketAddr> paths = direct_paths(app, c, *kind, call);
  const std::vector<Key32> devices = relay_devices(c, *kind);
  const std::string name = kind_name(*kind);
  if (paths.empty() && devices.empty()) {
    logging::info("WAVE: express {} skipped \u2014 no direct path and no relay device known (lane only)",
                  {LogValue::of_text(name)});
    return;
  }
  const wave::DatagramSend send = app.services->wave_datagram_send();
  // With 2 payloads and 3 paths, 6 datagrams leave. Results are ignored, so one failed send does
  // not stop the others.
  for (const base::Bytes& payload : payloads) {
    for (const SocketAddr& path : paths) (void)wave::send_wave_datagram(send, payload, path);
  }
  // Relay sends need this device's keys; without them only the direct datagrams go out.
  if (app.services->device_keys() != nullptr) {
    for (const Key32& device : devices) {
      for (const base::Bytes& payload : payloads) {
        if (app.call_seams.relay_express) {
          app.call_seams.relay_express(app, device, payload, name);
        } else {
          program_relay(app, device, payload, name);
        }
      }
    }
  }
  std::string listed;
  for (const SocketAddr& path : paths) listed += (listed.empty() ? "" : " ") + path.to_text();
  logging::info("WAVE: express {} fired \u2192 {} path(s) [{}] + {} relay device(s) \u00D7 {} era key(s) (id {})",
                {LogValue::of_text(name), LogValue::of_unsigned(paths.size()), LogValue::of_text(listed),
                 LogValue::of_unsigned(devices.size()), LogValue::of_unsigned(keys.size()),
                 LogValue::of_text(wave_log_id(signal.id))});
}

// The parameters are taken by value so that they live in the coroutine frame: the caller has long
// returned when the send resumes.
boost::asio::awaitable<void> relay_express_task(std::shared_ptr<network::zemk::Relay> relay,
                                                network::wire::FrameSigner keys, base::Bytes payload, Key32 device,
                                                std::string kind) {
  auto sent = co_await relay->relay_send(keys, device, std::move(payload), {});
  if (!sent) {
    logging::info("WAVE: express {} via relay to {} failed: {}",
                  {LogValue::of_text(kind), LogValue::of_text(key_log_id(device)),
                   LogValue::of_text(sent.error().message)});
  }
  // Clears the frame's own copy of the signing seed, also after a send that reported an error. The
  // send needs the seed, so this cannot come earlier.
  base::wipe(keys.seed.span());
}

}  // namespace qorvat::ui::wave_ui
