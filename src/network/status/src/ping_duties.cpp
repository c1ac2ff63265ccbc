#include "qorvat/network/status/ping_duties.hpp"

#include "logging/log.hpp"
#include "qorvat/network/status/liveness.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

wire::SignedHead signed_probe_head(const primitives::Ed25519KeyPair& identity, const Key32& own_key,
                                   std::int64_t time) {
  wire::SignedHead head;
  head.timestamp = time;
  head.signer = own_key;
  head.provenance = wire::key_time_digest(own_key, time);
  head.signature = identity.sign(head.provenance);
  return head;
}

base::Bytes build_pushed_pong(const primitives::Ed25519KeyPair& identity, const Key32& own_key, std::int64_t time,
                              std::optional<base::Bytes> sealed, base::Clock& clock) {
  wire::Pong pong;
  pong.head.timestamp = time;
  pong.head.signer = own_key;
  pong.head.provenance = wire::pushed_pong_digest(own_key, time, sealed ? base::ByteView(*sealed) : base::ByteView{});
  pong.head.signature = identity.sign(pong.head.provenance);
  pong.enc = std::move(sealed);
  return wire::to_qxd_bytes(pong, clock);
}

LivenessDuties::LivenessDuties(const LoopHandles& handles)
    : h_(handles), own_key_(handles.identity.public_key()), status_(handles.status) {}

void LivenessDuties::send(base::ByteView datagram, const SocketAddr& to) { (void)udp::udp_send_to(*h_.socket, datagram, to); }

boost::asio::awaitable<bool> LivenessDuties::ping(PingRequest request) { co_return handle_ping(request); }

boost::asio::awaitable<void> LivenessDuties::phonebook_request(const SocketAddr& to) {
  send_phonebook_request(to);
  co_return;
}

boost::asio::awaitable<void> LivenessDuties::liveness_pass() {
  run_liveness_pass();
  co_return;
}

bool LivenessDuties::handle_ping(const PingRequest& r) {
  const wire::SignedHead head = signed_probe_head(h_.identity, own_key_, qxd::OrvenTime::now(h_.clock));
  const base::Bytes ping = wire::to_qxd_bytes(wire::Ping{head}, h_.clock);
  if (ping.empty()) {
    logging::log_record(logging::Level::info, "Status: PING build failed for {}",
                        {logging::LogValue::of_text(r.addr.to_text())});
    return false;
  }
  h_.tables.pending_pings->with([&](std::vector<PendingPing>& pings) {
    pings.push_back(PendingPing{h_.clock.monotonic_now(), r.addr, r.device_key, head.provenance, false});
  });
  send(ping, r.addr);
  if (h_.reflexive_probes.load() && !r.addr.is_unspecified()) {
    send(wire::to_qxd_bytes(wire::Reflect{head}, h_.clock), r.addr);
  }
  if (r.push_pong) push_pong(r);
  for (const Key32& k : r.relay_keys) relay_frame_task(h_.relay, RelayFrameKind::ping, ping, h_.identity, k);
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const SocketAddr& candidate = r.candidates[i];
    const Key32& device = i < r.candidate_keys.size() ? r.candidate_keys[i] : r.device_key;
    send(record_probe_toward(h_.identity, own_key_, device, candidate, h_.clock, *h_.tables.punch_records), candidate);
  }
  return true;
}

std::optional<base::Bytes> LivenessDuties::pong_tail(const Key32& device) {
  auto sealed = seal_pong_tail_for(h_.tables, device);
  if (!sealed || !*sealed) return std::nullopt;
  return std::move(**sealed);
}

void LivenessDuties::push_pong(const PingRequest& r) {
  const base::Bytes pong =
      build_pushed_pong(h_.identity, own_key_, qxd::OrvenTime::now(h_.clock), pong_tail(r.device_key), h_.clock);
  if (pong.empty()) return;
  if (!r.addr.is_unspecified()) send(pong, r.addr);
  for (const Key32& k : r.relay_keys) relay_frame_task(h_.relay, RelayFrameKind::pong, pong, h_.identity, k);
}

void LivenessDuties::send_phonebook_request(const SocketAddr& to) {
  const wire::SignedHead head = signed_probe_head(h_.identity, own_key_, qxd::OrvenTime::now(h_.clock));
  const base::Bytes req = wire::to_qxd_bytes(wire::PbReq{head}, h_.clock);
  if (!req.empty()) send(req, to);
}

void LivenessDuties::run_liveness_pass() {
  const std::vector<Key32> offline = status::liveness_pass(*h_.tables.pending_pings, *h_.tables.punch_records,
                                                           *h_.tables.ping_failures, h_.clock.monotonic_now());
  for (const Key32& key : offline) send_wake_event(status_, Online{key, false, std::nullopt, {}});
}

}  // namespace qorvat::network::status
