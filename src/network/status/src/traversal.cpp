#include "qorvat/network/status/traversal.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/network/status/liveness.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/wire/chat_digest.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

LogValue socket_text_value(const SocketAddr& a) { return LogValue::of_text(socket_addr_text(a)); }

bool seen_within(std::vector<SeenEntry>& list, const Key32& device, base::Clock::Monotonic now,
                 std::chrono::seconds gap) {
  prune_stale_seen(list, now, gap);
  return std::any_of(list.begin(), list.end(), [&](const SeenEntry& e) { return e.key == device; });
}

}  // namespace

void Traversal::handle_reflect(const wire::Reflect& m, const SocketAddr& from) {
  // Any device may ask, but this device signs only the digest it recomputes.
  if (!request_digest_holds(m.head)) return;
  if (!reflects_.allow(from.ip.normalized(), c_.monotonic_now())) return;
  wire::ReflectResp resp;
  resp.observed = canonical_socket_addr(from);
  resp.head = c_.answer_head_over(m.head.provenance, wire::answer_digest(m.head.provenance, resp.observed, {}, {}));
  c_.send(wire::to_qxd_bytes(resp, *c_.state.clock), from);
}

void Traversal::forget_after_interface_change() {
  if (!c_.state.interface_changed->take()) return;
  reflexive_.forget();
  info("TRAVERSE: reflexive forgotten — the interface changed, relearning from the next pong");
}

std::optional<SocketAddr> Traversal::learn_reflexive(const SocketAddr& observed, const Key32& reporter,
                                                     ReflexiveMode mode) {
  forget_after_interface_change();
  auto adopted = reflexive_.learn(canonical_socket_addr(observed), reporter, mode, c_.monotonic_now());
  if (adopted) {
    info("TRAVERSE: reflexive learned = {}", {socket_text_value(*adopted)});
    c_.post(ReflexiveLearned{*adopted});
  }
  return adopted;
}

void Traversal::handle_reflect_resp(const wire::ReflectResp& m, const SocketAddr& from) {
  // Reflection requests go only to contacts' devices, so only their answers count.
  if (!c_.is_contact(m.head.signer) ||
      !answer_signature_holds(m.head, wire::answer_digest(m.head.provenance, m.observed, {}, {}))) {
    return;
  }
  // A reflect request rides with a ping under the ping's head: the answer must
  // name a ping of ours still within its time-out.
  const auto now = c_.monotonic_now();
  const bool asked = c_.state.pending_pings->with([&](std::vector<PendingPing>& pings) {
    return std::any_of(pings.begin(), pings.end(), [&](const PendingPing& p) {
      return p.hash == m.head.provenance && !aged(p.sent_at, now, kPingLate);
    });
  });
  if (!asked) {
    info("TRAVERSE: reflect answer from {} ({}) ignored — it answers no request of ours still open",
         {LogValue::of_text(short_key(m.head.signer)), socket_text_value(from)});
    return;
  }
  learn_reflexive(m.observed, m.head.signer, ReflexiveMode::corroborated);
}

void Traversal::handle_punch(const wire::Punch& m, const SocketAddr& from) {
  const Key32& prober = m.head.signer;
  if (prober == c_.state.own_key || !c_.is_contact(prober) || !head_signature_holds(m.head)) return;
  const base::Bytes ack =
      build_punch_ack(c_.identity, c_.state.own_key, m.head.provenance, canonical_socket_addr(from), c_.orven_now());
  c_.send(ack, from);
  reflect_probe(prober, from, ProbeCause::punch);
}

void Traversal::handle_punch_ack(const wire::PunchAck& m, const SocketAddr& from) {
  if (!c_.is_contact(m.head.signer) ||
      !answer_signature_holds(m.head, wire::answer_digest(m.head.provenance, m.observed, {}, {}))) {
    return;
  }
  // Only the answer to a probe we sent (another device of the identity may
  // answer it), within the probe's life.
  const auto now = c_.monotonic_now();
  std::optional<ProbeEntry> probe = c_.state.punch_records->with([&](std::vector<PunchRecord>& records) {
    std::optional<ProbeEntry> found;
    auto it = std::find_if(records.begin(), records.end(), [&](const PunchRecord& r) {
      return r.id == m.head.provenance && !aged(r.at, now, kPunchRecordLife);
    });
    if (it != records.end()) {
      found = *it;
      records.erase(it);
    }
    return found;
  });
  if (!probe) {
    info("TRAVERSE: punch answer from {} ({}) ignored — it answers no probe of ours still open",
         {LogValue::of_text(short_key(m.head.signer)), socket_text_value(from)});
    return;
  }
  learn_reflexive(m.observed, m.head.signer, ReflexiveMode::trusted);
  info("TRAVERSE: ACK from {} — path validated {}", {socket_text_value(from), socket_text_value(probe->addr)});
  c_.post(PathValidated{probe->addr, probe->value});
}

void Traversal::send_probe(const Key32& device, const SocketAddr& target) {
  c_.send(record_probe_toward(c_.identity, c_.state.own_key, device, target, *c_.state.clock, *c_.state.punch_records),
          target);
}

void Traversal::reflect_probe(const Key32& device, const SocketAddr& at, ProbeCause cause) {
  if (at.is_unspecified() || device == c_.state.own_key) return;
  const auto now = c_.monotonic_now();
  if (seen_within(reflected_, device, now, kReflectedProbeGap)) return;
  reflected_.push_back(SeenEntry{device, now});
  send_probe(device, at);
  info(cause == ProbeCause::ping
           ? "TRAVERSE: reflecting probe at pinger {} — their direct ping proved the address, validating our own "
             "direction"
           : "TRAVERSE: reflecting probe back at {} — their probe proved the address, validating our own direction",
       {socket_text_value(at)});
}

void Traversal::reflect_probe_at_pinger(const Key32& device, const SocketAddr& from) {
  reflect_probe(device, from, ProbeCause::ping);
}

void Traversal::punch_for_relay_ping(const Key32& device) {
  if (device == c_.state.own_key) return;
  const auto now = c_.monotonic_now();
  if (seen_within(relay_pings_, device, now, kRelayPingGap)) return;
  relay_pings_.push_back(SeenEntry{device, now});

  std::vector<SocketAddr> candidates;
  const std::optional<zemk::StoredPeer> row =
      c_.state.peers ? zemk::peer_store_recent_of(*c_.state.peers, device) : std::nullopt;
  if (row) {
    const SocketAddr& published = row->record.addr;
    if (!published.is_unspecified()) candidates.push_back(published);
    if (row->record.lan && !row->record.lan->is_v6) {
      const auto own = c_.state.local_ip->local_ip();
      const Ipv4Octets lan = row->record.lan->v4_octets();
      if (own && std::equal(lan.begin(), lan.begin() + 3, own->begin())) {
        candidates.push_back(SocketAddr::v4(lan, published.port));
      }
    }
  }
  if (candidates.empty()) {
    info("TRAVERSE: relay ping from {} — no published candidate to punch toward (their record holds no public "
         "address); only a mapped port or their reflexive can open this",
         {LogValue::of_text(short_key(device))});
    return;
  }
  for (const SocketAddr& candidate : candidates) {
    send_probe(device, candidate);
    info("TRAVERSE: relay ping from {} — punching {} inside their window (coordinated open)",
         {LogValue::of_text(short_key(device)), socket_text_value(candidate)});
  }
}

}  // namespace qorvat::network::status
