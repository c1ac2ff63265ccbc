#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::udp {

std::expected<void, std::error_code> udp_send_to(DatagramSocket& socket, base::ByteView bytes, const SocketAddr& to) {
  if (to.port == 0 && to.is_unspecified()) {
    return std::unexpected(std::make_error_code(std::errc::destination_address_required));
  }
  return socket.send_to(bytes, to);
}

}  // namespace qorvat::network::udp
