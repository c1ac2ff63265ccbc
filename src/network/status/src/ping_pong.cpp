#include "qorvat/network/status/ping_pong.hpp"

#include <algorithm>
#include <cstdlib>

#include "logging/log.hpp"
#include "qorvat/network/status/datagram_class.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {
namespace {

using logging::LogValue;

using logging::info;

LogValue key_value(const Key32& k) { return LogValue::of_text(short_key(k)); }
LogValue addr_value(const SocketAddr& a) { return LogValue::of_addr(a.to_log()); }

}  // namespace

bool relayed_source(const SocketAddr& from) { return from.port == 0 && from.is_unspecified(); }

std::uint64_t stamp_distance(std::int64_t a, std::int64_t b) {
  const auto hi = static_cast<std::uint64_t>(std::max(a, b));
  const auto lo = static_cast<std::uint64_t>(std::min(a, b));
  return hi - lo;
}

namespace {

std::uint64_t ticks_of(std::chrono::seconds s) {
  return static_cast<std::uint64_t>(s.count()) * static_cast<std::uint64_t>(qxd::OrvenTime::ticks_per_second);
}

}  // namespace

void PingPong::refuse_unknown(const Key32& key) {
  if (std::find(unknown_pingers_.begin(), unknown_pingers_.end(), key) != unknown_pingers_.end()) return;
  if (unknown_pingers_.size() >= kUnknownPingerLog) unknown_pingers_.pop_front();
  unknown_pingers_.push_back(key);
  info("Status: ping from unknown device {} dropped — no contact's fold contains it (stale fold on OUR side, a "
       "stranger, or a revoked device)",
       {key_value(key)});
}

void PingPong::handle_ping(const wire::Ping& ping, const SocketAddr& from) {
  const Key32& pinger = ping.head.signer;
  if (!s_.contact_pubkeys->contains(pinger)) {
    refuse_unknown(pinger);
    return;
  }
  // We sign only the digest every sender writes, never a hash of the pinger's choosing.
  if (!request_digest_holds(ping.head)) return;
  s_.ping_failures->forget(pinger);
  const bool relayed = relayed_source(from);
  if (pinger != s_.own_key) {
    if (relayed) {
      hooks_.relayed_ping(pinger);
    } else {
      hooks_.direct_ping(pinger, from);
      // A fresh ping its key signed shows where the pinger is now; the
      // transfer layer takes only one newer than what it saw from that key.
      s_.transfer->sender_moved(pinger, from, ping.head.timestamp);
    }
  }
  c_.post(Online{pinger, true, relayed ? kRelaySource : from, {}});
  base::Bytes pong = answer(ping, from);
  if (pong.empty()) return;
  if (relayed) {
    relay_reply_task(c_.relay, std::move(pong), c_.identity, pinger);
  } else {
    c_.send(pong, from);
  }
}

base::Bytes PingPong::answer(const wire::Ping& ping, const SocketAddr& from) {
  const Key32& pinger = ping.head.signer;
  wire::Pong pong;
  pong.observed = canonical_socket_addr(from);
  if (auto sealed = seal_pong_tail_for(s_, pinger)) {
    if (*sealed) {
      pong.enc = std::move(**sealed);
    } else {
      info("Status: pong tail seal failed for {} — sending tail-less: {}",
           {key_value(pinger), LogValue::of_text(sealed->error())});
    }
  }
  pong.head = c_.answer_head_over(ping.head.provenance,
                                  wire::answer_digest(ping.head.provenance, pong.observed,
                                                      pong.enc ? base::ByteView(*pong.enc) : base::ByteView{}, {}));
  return wire::to_qxd_bytes(pong, *s_.clock);
}

bool PingPong::answer_holds(const wire::Pong& pong) {
  return answer_signature_holds(
      pong.head, wire::answer_digest(pong.head.provenance, pong.observed,
                                     pong.enc ? base::ByteView(*pong.enc) : base::ByteView{}, pong.sync_rows));
}

std::optional<PongTail> PingPong::read_tail(const wire::Pong& pong, const Key32& responder) {
  if (pong.enc) return trim_pong_seal(open_pong_seal_locked(base::ByteView(*pong.enc), *s_.pong_seal_keys, responder));
  wire::PongSec plain;
  plain.sync_rows = pong.sync_rows;
  return trim_pong_seal(std::move(plain));
}

void PingPong::handle_pong(const wire::Pong& pong, const SocketAddr& from) {
  const Key32& responder = pong.head.signer;
  std::optional<PendingPing> matched;
  s_.pending_pings->with([&](std::vector<PendingPing>& pings) {
    auto it = std::find_if(pings.begin(), pings.end(), [&](const PendingPing& p) { return p.hash == pong.head.provenance; });
    if (it == pings.end()) return;
    matched = *it;
    *it = pings.back();
    pings.pop_back();
  });
  const std::optional<SocketAddr> relay_addr = relayed_source(from) ? std::optional(kRelaySource) : std::nullopt;

  if (!matched) {
    const std::uint64_t skew = stamp_distance(qxd::OrvenTime::now(*s_.clock), pong.head.timestamp);
    if (skew > ticks_of(kUnmatchedPongSkew)) {
      info("Status: unmatched pong from {} ({}) REJECTED — stamp {}s out of bounds (replay or a badly skewed clock)",
           {key_value(responder), addr_value(from),
            LogValue::of_unsigned(skew / static_cast<std::uint64_t>(qxd::OrvenTime::ticks_per_second))});
      return;
    }
    // A pong no ping asked for signs the digest of its key, time and tail: recomputed here.
    const Key32 digest = wire::pushed_pong_digest(responder, pong.head.timestamp,
                                                  pong.enc ? base::ByteView(*pong.enc) : base::ByteView{});
    if (digest != pong.head.provenance || !ed25519_verify32(digest, responder, pong.head.signature)) {
      info("Status: pong from {} ({}) dropped — unmatched provenance AND unverifiable signature",
           {key_value(responder), addr_value(from)});
      return;
    }
    s_.ping_failures->forget(responder);
    // Its digest covers the sealed tail only: plain rows it may carry are not taken.
    wire::Pong covered = pong;
    covered.sync_rows.clear();
    PongTail tail = read_tail(covered, responder).value_or(PongTail{});
    info("Status: unmatched pong from {} ({}) — liveness + {} sync record(s) (late/twin/announce; no addr adoption)",
         {key_value(responder), addr_value(from), LogValue::of_unsigned(tail.sync.size())});
    c_.post(Online{responder, true, relay_addr, std::move(tail)});
    return;
  }

  if (matched->device_key != responder) {
    if (answer_holds(pong)) {
      s_.ping_failures->forget(responder);
      PongTail tail = read_tail(pong, responder).value_or(PongTail{});
      info("Status: pong answered by {} but we pinged {} — responder counted alive + {} sync record(s), ping "
           "re-armed for its recipient",
           {key_value(responder), key_value(matched->device_key), LogValue::of_unsigned(tail.sync.size())});
      c_.post(Online{responder, true, relay_addr, std::move(tail)});
    } else {
      info("Status: pong answered by {} but we pinged {} — signature unverifiable, dropped",
           {key_value(responder), key_value(matched->device_key)});
    }
    s_.pending_pings->with([&](std::vector<PendingPing>& pings) { pings.push_back(*matched); });
    return;
  }

  if (!answer_holds(pong)) {
    info("Status: pong from {} dropped — provenance signature failed", {key_value(responder)});
    return;
  }
  const auto now = s_.clock->monotonic_now();
  std::optional<SocketAddr> adopted;
  if (aged(matched->sent_at, now, kPingLate)) {
    const auto late = std::chrono::duration_cast<std::chrono::seconds>(now - matched->sent_at);
    info("Status: late pong matched from {} ({}) after {}s — presence honored, address held",
         {key_value(responder), addr_value(from), LogValue::of_unsigned(static_cast<std::uint64_t>(late.count()))});
  } else {
    if (!relayed_source(matched->addr)) adopted = matched->addr;
    if (pong.observed) hooks_.observed_by(*pong.observed, responder);
  }
  s_.ping_failures->forget(responder);
  s_.pending_pings->with(
      [&](std::vector<PendingPing>& pings) { forget_key_records(pings, responder, &PendingPing::device_key); });
  if (adopted) s_.transfer->retarget_queued(responder, *adopted, std::nullopt);

  PongTail tail;
  if (pong.enc) {
    const std::optional<Key32> key = pong_seal_key(s_, responder);
    std::optional<PongTail> opened = trim_pong_seal(open_pong_seal_with(key, *pong.enc));
    if (opened) {
      std::erase(seal_missing_, responder);
      tail = std::move(*opened);
    } else if (std::find(seal_missing_.begin(), seal_missing_.end(), responder) == seal_missing_.end()) {
      seal_missing_.push_back(responder);
      info("Status: sealed pong tail from {} unopenable ({}) — treating as tail-less until keys agree",
           {key_value(responder), LogValue::of_text(key ? "key mismatch" : "no pairwise key seeded yet")});
      c_.post(PongSealMissing{responder});
    }
  } else {
    tail = read_tail(pong, responder).value_or(PongTail{});
  }
  c_.post(Online{responder, true, adopted, std::move(tail)});
}

}  // namespace qorvat::network::status
