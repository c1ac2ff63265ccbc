#include "qorvat/network/status/udp_receiver.hpp"

#include <algorithm>
#include <variant>

#include "primitives/blake3.hpp"
#include "qorvat/network/status/datagram_class.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::status {

std::string_view UdpReceiver::handle(base::ByteView d, const SocketAddr& from, base::Clock::Monotonic arrival,
                                     const std::optional<Key32>& relayed_by) {
  const DatagramClass c = classify_datagram(d);
  std::string_view label = class_label(c, d, from);
  switch (c) {
    case DatagramClass::audio: s_.media->forward_audio(d, from, arrival); return label;
    case DatagramClass::video: s_.media->forward_video(d); return label;
    case DatagramClass::express: s_.media->push_express(d, from); return label;
    case DatagramClass::transfer_data: s_.transfer->on_data(d, from, relayed_by); return label;
    case DatagramClass::document: break;
  }
  if (auto beacon = wire::parse_lan_discovery(d, from, s_.lan_identity->get(), *s_.local_ip)) {
    std::visit([&](auto& event) { post(std::move(event)); }, *beacon);
    return label;
  }
  label = "qxd";
  // What the relay brought speaks only for the key that signed its envelope:
  // a document signed by another key is dropped, an unsigned one reaches only
  // the transfer layer, which keys relayed transfers by that envelope key.
  std::optional<Key32> named;
  if (relayed_by) {
    if (auto key = qxd::read_signer_pubkey(d)) named = *key;
  }
  if (relayed_by && named && *named != *relayed_by) {
    if (refusals_.admit("RELAY: inner signer", signer_key_text(*relayed_by), s_.clock->monotonic_now())) {
      logging::info("RELAY: frame REJECTED - signed by {} inside an envelope of {}",
                    {logging::LogValue::of_text(signer_key_text(*named)),
                     logging::LogValue::of_text(signer_key_text(*relayed_by))});
    }
    return "relay mismatch";
  }
  const TransferSeam::Offer offer = s_.transfer->offer_document(d, from, relayed_by);
  if (offer.examined) label = "transfer control";
  if (offer.claimed || (relayed_by && !named)) return label;
  if (d.size() >= 4 && std::equal(d.begin(), d.begin() + 4, qxd::qxd_magic) && run_direct_frame_chain(d, from)) {
    return label;
  }
  dispatch_document(d, from);
  return label;
}

void UdpReceiver::acknowledge(base::ByteView datagram, const SocketAddr& to) {
  const base::Bytes ack = s_.transfer->single_packet_ack(primitives::blake3(datagram));
  if (ack.empty() || !s_.socket) return;
  (void)udp::udp_send_to(*s_.socket, ack, to);
}

}  // namespace qorvat::network::status
