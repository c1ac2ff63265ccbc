#pragma once
// The command loop's ceremony sends. The offer goes out as it was built; the
// KEM response and the completion are built here: one section with the
// request's values, the request's provenance value in the header, our device
// key with its planned eggs, signed with `sign_qxd_document`. Every frame goes
// out on every path: the transfer layer toward `addr` (with `alt_addr` as a
// second path), its first datagram to `addr` then `alt_addr`, then one awaited
// relay send per listed device, in list order. Outcomes are only logged.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "base/channel.hpp"
#include "qorvat/network/status/ceremony_requests.hpp"
#include "base/clock.hpp"
#include "qorvat/network/status/relay_tasks.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/udp/datagram_socket.hpp"
#include "qxd/signer.hpp"

namespace qorvat::network::status {

// The device key set the program installed at its start; null when none is.
using InstalledDeviceKeys = std::function<const qxd::DeviceKeys*()>;

// The signed documents, their creation time `now` (ticks), with the ceremony
// egg plan. Errors as wire::build_ceremony_frame's, labelled ClutchKemResponse
// or ClutchComplete.
std::expected<base::Bytes, std::string> build_clutch_kem_response(const ClutchKemResponseRequest& r, std::int64_t now,
                                                                  const qxd::DeviceKeys* installed);
std::expected<base::Bytes, std::string> build_clutch_complete(const ClutchCompleteRequest& r, std::int64_t now,
                                                              const qxd::DeviceKeys* installed);

struct CeremonyReceivers {
  base::Receiver<ClutchOfferRequest> offers;
  base::Receiver<ClutchKemResponseRequest> kem_responses;
  base::Receiver<ClutchCompleteRequest> completions;
};

class CeremonySends {
 public:
  // `transfers`, `socket`, `relay`, `identity` and `clock` are the loop's and outlive this.
  CeremonySends(std::shared_ptr<pt::SharedPtState> transfers, std::shared_ptr<udp::DatagramSocket> socket,
                const RelayContext& relay, const primitives::Ed25519KeyPair& identity, base::Clock& clock,
                InstalledDeviceKeys installed);

  // Offers, then KEM responses, then completions, each channel until it is empty.
  boost::asio::awaitable<void> drain(CeremonyReceivers& rx);

  boost::asio::awaitable<void> send_offer(ClutchOfferRequest r);
  boost::asio::awaitable<void> send_kem_response(ClutchKemResponseRequest r);
  boost::asio::awaitable<void> send_complete(ClutchCompleteRequest r);

 private:
  struct Route {
    const std::vector<Key32>& relay_keys;
    const SocketAddr& addr;
    const std::optional<SocketAddr>& alt_addr;
    const Key32& device_key;
  };
  // The log lines of a frame built here.
  struct SignedFrameLines {
    std::string_view failed, sending, relayed, not_landed;
  };
  // The transfer toward `addr`, its first datagram to `addr` then `alt_addr`.
  void send_direct(const base::Bytes& frame, const Route& to);
  boost::asio::awaitable<void> send_signed(const SignedFrameLines& lines, std::expected<base::Bytes, std::string> doc,
                                           Route to);
  const qxd::DeviceKeys* installed() const { return installed_ ? installed_() : nullptr; }

  std::shared_ptr<pt::SharedPtState> transfers_;
  std::shared_ptr<udp::DatagramSocket> socket_;
  const RelayContext& relay_;
  const primitives::Ed25519KeyPair& identity_;
  base::Clock& clock_;
  InstalledDeviceKeys installed_;
};

}  // namespace qorvat::network::status
