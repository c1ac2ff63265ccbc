#include "qorvat/network/status/phonebook_gossip.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

std::vector<zemk::StoredPeer> recent_rows(const StatusChecker& state) {
  if (!state.peers) return {};
  return zemk::peer_store_recent(*state.peers);
}

}  // namespace

void PhonebookGossip::handle_pb_req(const wire::PbReq& m, const SocketAddr& from) {
  // This device signs the request's hp only when it is the digest it recomputes.
  if (!c_.is_contact(m.head.signer) || !request_digest_holds(m.head)) return;
  wire::PbResp resp;
  for (zemk::StoredPeer& row : recent_rows(c_.state)) resp.peers.push_back(std::move(row.record));
  resp.head = c_.answer_head(m.head.provenance);
  c_.send(wire::to_qxd_bytes(resp, *c_.state.clock), from);
}

void PhonebookGossip::handle_pb_resp(const wire::PbResp& m, const SocketAddr& from) {
  const Key32& sender = m.head.signer;
  // The sender key is only claimed until the message's own signature verifies with it.
  if (!c_.is_contact(sender) || !head_signature_holds(m.head)) return;
  if (!c_.state.peers) return;
  const bool push = m.peers.size() == 1 && m.peers.front().device_key == sender;
  const std::optional<wave::DeviceKey> call_peer = c_.state.media->peer_key();

  // Signatures are checked before the store is locked: its other users need not wait for them.
  std::vector<const wire::PeerRecord*> signed_records;
  for (const wire::PeerRecord& record : m.peers) {
    if (wire::verify_peer_record(record)) signed_records.push_back(&record);
  }
  std::size_t merged = 0;
  bool call_peer_reached = false;
  {
    auto store = c_.state.peers->lock();
    for (const wire::PeerRecord* signed_record : signed_records) {
      const wire::PeerRecord& record = *signed_record;
      if (!zemk::peer_store_merge(store, record)) continue;
      ++merged;
      if (!call_peer || record.device_key != *call_peer) continue;
      const std::optional<SocketAddr> live = wave::wave_peer_addr(*c_.state.media);
      if (live && same_socket_addr(record.addr, *live)) {
        call_peer_reached = true;
      } else if (!record.addr.is_unspecified() && !is_private_ipv4(record.addr.ip)) {
        info("WAVE: the wave's peer pushed a new address — media re-aimed at {}",
             {LogValue::of_text(socket_addr_text(record.addr))});
        wave::set_wave_peer_addr(*c_.state.media, record.addr);
        c_.state.reaimed_peer->set(record.device_key);
      }
    }
  }
  if (merged == 0) return;
  info("GOSSIP: merged {} peer record(s) from {}", {LogValue::of_unsigned(merged), LogValue::of_text(socket_addr_text(from))});
  if (push && !call_peer_reached) answer_push(sender);
}

void PhonebookGossip::answer_push(const Key32& sender) {
  if (!c_.state.peers) return;
  const std::optional<zemk::StoredPeer> own = zemk::peer_store_recent_of(*c_.state.peers, c_.state.own_key);
  if (!own) return;
  wire::PbResp resp;
  resp.head = c_.answer_head(primitives::blake3(c_.state.own_key));
  resp.peers.push_back(own->record);
  base::Bytes bytes = wire::to_qxd_bytes(resp, *c_.state.clock);
  if (bytes.empty()) return;
  info("PHONEBOOK: answering {}'s address push with our own record", {LogValue::of_text(short_key(sender))});
  phonebook_push_answer_task(c_.relay, std::move(bytes), c_.identity, sender);
}

}  // namespace qorvat::network::status
