#pragma once
// The direct push of our new address: a fresh signed record of this device in
// a phonebook answer ("pb_resp"), sent to each given device through the
// discovery service's relay, one after another.

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qorvat/app/peers/phonebook_state.hpp"

namespace qorvat::app::peers {

// Our LAN address: as our own beacon showed it, else as the host routes outward.
std::optional<network::IpAddr> our_lan_address(const AppState& app);

// The program's push: with our keys and identity key, to the address the
// network last saw us at (or, before it saw us, our LAN address on our bound
// port), when that address is specified and the list is not empty. The sends
// run detached on the service clients' runtime.
void push_our_address(AppState& app, std::vector<Key32> devices);

// Sends `message` to each device in order, awaiting each; a failure is logged
// with the device's first four bytes and does not stop the others.
boost::asio::awaitable<void> address_push_task(std::shared_ptr<network::zemk::Relay> relay, std::vector<Key32> devices,
                                               network::wire::FrameSigner keys, base::Bytes message);

}  // namespace qorvat::app::peers
