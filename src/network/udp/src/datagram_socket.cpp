/*
 * Screens a datagram before handing it to a socket: empty bytes count as 0 sent without a call,
 * and a destination lacking both address and port is refused.
 */
#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::udp {

std::expected<std::size_t, std::error_code> udp_send_to(DatagramSocket& socket, base::ByteView bytes,
                                                        const SocketAddr& to) {
  if (bytes.empty()) return 0;
  if (to.port == 0 && to.is_unspecified()) {
    return std::unexpected(std::make_error_code(std::errc::destination_address_required));
  }
  if (auto sent = socket.send_to(bytes, to); !sent) return std::unexpected(sent.error());
  return bytes.size();
}

}  // namespace qorvat::network::udp
