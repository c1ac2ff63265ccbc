/*
 * Moves a device's single packets, unfinished transfers and queued items to a new peer address and
 * returns how many changed.
 */
#include "qorvat/network/pt/outbound.hpp"

#include "pt_log.hpp"

namespace qorvat::network::pt {

std::size_t pt_retarget_queued(PtState& state, const Key32& device_key, const SocketAddr& path,
                               const std::optional<SocketAddr>& alternate) {
  if (path.is_unspecified()) return 0;
  std::optional<SocketAddr> alt = alternate;
  // An alternate equal to the main path is dropped, so an item never holds the same address twice.
  if (alt && same_socket_addr(*alt, path)) alt.reset();
  std::size_t moved = 0;
  auto move = [&](const std::optional<Key32>& key, SocketAddr& peer, std::optional<SocketAddr>& second) {
    // Items without a device key never match. One already on this path is neither counted nor
    // given the new alternate.
    if (key != device_key || same_socket_addr(peer, path)) return;
    peer = path;
    second = alt;
    ++moved;
  };
  for (auto& p : state.single_packets) move(p.device_key, p.peer, p.path);
  for (auto& t : state.outbound) {
    // Finished transfers keep the address they ended with.
    if (t.state == OutboundState::done || t.state == OutboundState::failed) continue;
    move(t.device_key, t.peer, t.path);
  }
  for (auto& q : state.queue) move(q.device_key, q.peer, q.path);
  if (moved > 0) {
    detail::info("PT: retargeted {} queued item(s) for {} onto validated path {} (alt {})",
                 {detail::num(moved), detail::hex4(device_key), detail::addr(path),
                  detail::text(alt ? alt->to_text() : std::string("none"))});
  }
  return moved;
}

}  // namespace qorvat::network::pt
