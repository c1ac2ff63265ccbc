// The direct push of our address to the devices we are in touch with.

#include "qorvat/app/peers/address_push.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "base/encoding.hpp"
#include "base/secret.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app::peers {
namespace {

using logging::LogValue;

// Where our address goes: the address the network saw us at, unless it is
// unspecified; before any, our LAN address on our bound port.
std::optional<network::SocketAddr> address_to_push(const AppState& app, const std::optional<network::IpAddr>& lan) {
  if (app.reflexive_address) {
    if (app.reflexive_address->is_unspecified()) return std::nullopt;
    return *app.reflexive_address;
  }
  if (!app.lookup.query || !lan || lan->is_unspecified()) return std::nullopt;
  return network::SocketAddr{*lan, app.lookup.query->port(), 0, 0};
}

// A "pb_resp" holding one fresh record of ours, signed; empty when it does not encode.
base::Bytes push_message(const primitives::Ed25519KeyPair& device, const network::SocketAddr& address,
                         const Key32& identity, const std::optional<network::IpAddr>& lan, base::Clock& clock) {
  network::wire::PeerRecord record{address, identity, device.public_key(), network::process_time_base().now_ticks(),
                                   {}, lan};
  network::wire::sign_peer_record(record, device);
  network::wire::PbResp resp;
  resp.head.timestamp = qxd::OrvenTime::now(clock);
  resp.head.signer = device.public_key();
  resp.head.provenance = primitives::blake3(resp.head.signer);
  resp.head.signature = device.sign(resp.head.provenance);
  resp.peers.push_back(std::move(record));
  return network::wire::to_qxd_bytes(resp, clock);
}

}  // namespace

std::optional<network::IpAddr> our_lan_address(const AppState& app) {
  std::optional<network::Ipv4Octets> ip = app.observed_lan_ip;
  if (!ip) ip = sync::our_local_ip(app);
  if (!ip) return std::nullopt;
  return network::IpAddr::v4(*ip);
}

void push_our_address(AppState& app, std::vector<Key32> devices) {
  const std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!keys) return;
  const std::optional<Key32> identity = identity_handle_proof(app);
  if (!identity) return;
  const std::optional<network::IpAddr> lan = our_lan_address(app);
  const std::optional<network::SocketAddr> address = address_to_push(app, lan);
  if (!address || devices.empty()) return;
  auto clients = app.services->service_clients();
  if (!clients) return;
  base::Bytes message = push_message(keys->ed25519(), *address, *identity, lan, app.services->clock());
  if (message.empty()) return;
  logging::info("PHONEBOOK: pushing our new address {} to {} device(s) over the relay",
                {LogValue::of_addr(address->to_log()), LogValue::of_unsigned(devices.size())});
  auto relay = std::make_shared<network::zemk::ServiceRelay>(network::zemk::RelayEndpoint{
      clients->endpoint([] { return network::process_time_base().now_ticks(); }), app.services->locked_out_devices()});
  // The task holds no reference to the clients (the runtime drops its tasks when they go).
  boost::asio::co_spawn(clients->process_runtime().executor(),
                        address_push_task(std::move(relay), std::move(devices),
                                          network::wire::frame_signer_of(keys->ed25519(), keys), std::move(message)),
                        boost::asio::detached);
}

boost::asio::awaitable<void> address_push_task(std::shared_ptr<network::zemk::Relay> relay, std::vector<Key32> devices,
                                               network::wire::FrameSigner keys, base::Bytes message) {
  for (const Key32& device : devices) {
    auto sent = co_await relay->relay_send(keys, device, message, {});
    if (!sent) {
      logging::info("PHONEBOOK: address push to {} failed: {}",
                    {LogValue::of_text(base::to_hex(base::ByteView(device).first(4))),
                     LogValue::of_text(sent.error().message)});
    }
  }
  base::wipe(keys.seed.span());
}

}  // namespace qorvat::app::peers
