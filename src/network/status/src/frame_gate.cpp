/*
 * Decides who may send a frame and what becomes of it. admit_frame runs before the signature is
 * checked and judges the claimed signer's class, limiting strangers by address. take_frame runs
 * after the check and charges the signer, so freshness, repeats and rate are tracked under a
 * proven key. StrangerRate and FrameGuard hold the shared state, each under its own mutex.
 */
#include "qorvat/network/status/frame_gate.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

std::string_view sender_class_name(SenderClass c) {
  switch (c) {
    case SenderClass::stranger: return "stranger";
    case SenderClass::member: return "member";
    case SenderClass::contact: return "contact";
    case SenderClass::sibling: return "sibling";
  }
  return "?";
}

bool stranger_may_send(std::string_view section) { return class_may_send(SenderClass::stranger, section); }

// Refills by elapsed time, then spends one token. With a rate of 2 a second and 0.5 tokens left, a
// call 0.25 s later reaches 1.0 and passes, leaving 0. A clock that has not advanced adds nothing.
bool TokenBucket::take(base::Clock::Monotonic now) {
  if (now > at_) {
    const double seconds = std::chrono::duration<double>(now - at_).count();
    tokens_ = std::min<double>(burst_, tokens_ + seconds * per_second_);
    at_ = now;
  }
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

bool StrangerRate::allow(const SocketAddr& from, base::Clock::Monotonic now) {
  SocketAddr source = from.normalized();
  // Dropping the port makes all ports of one address share an entry.
  source.port = 0;
  std::lock_guard lock(mu_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.source == source; });
  if (it == entries_.end()) {
    // When full, the entry whose window began earliest makes room.
    if (entries_.size() >= kSources) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                      [](const Entry& a, const Entry& b) { return a.since < b.since; }));
    }
    entries_.push_back(Entry{source, now, 0});
    it = entries_.end() - 1;
  }
  if (now < it->since || now - it->since >= kWindow) {
    it->since = now;
    it->count = 0;
  }
  // Checked before the shared bucket, so a source past its own burst can't use up tokens meant for
  // others.
  if (it->count >= kBurst) return false;
  if (!all_) all_.emplace(kAllBurst, kAllPerSecond, now);
  // A refusal here leaves the source's own count as it was.
  if (!all_->take(now)) return false;
  ++it->count;
  return true;
}

std::size_t FrameGuard::KeyHash::operator()(const Key32& k) const { return Key32Hash{}(k); }

// The caller must hold mu_, also while it uses the returned reference. When full, the sender heard
// least recently is dropped along with its digests and bucket.
FrameGuard::Sender& FrameGuard::sender(const Key32& signer, base::Clock::Monotonic now) {
  auto it = senders_.find(signer);
  if (it == senders_.end()) {
    if (senders_.size() >= kSenders) {
      senders_.erase(std::min_element(senders_.begin(), senders_.end(), [](const auto& a, const auto& b) {
        return a.second.heard < b.second.heard;
      }));
    }
    it = senders_.emplace(signer, Sender{}).first;
    it->second.rate.emplace(kSenderBurst, kSenderPerSecond, now);
  }
  it->second.heard = ++heard_;
  return it->second;
}

FrameTake FrameGuard::take(const Key32& signer, const Key32& digest, std::int64_t created, std::int64_t now_ticks,
                           base::Clock::Monotonic now, bool direct) {
  const std::int64_t window = std::chrono::seconds(kFreshness).count() * qxd::OrvenTime::ticks_per_second;
  std::lock_guard lock(mu_);
  Sender& s = sender(signer, now);
  // Both edges of the window are accepted, and a creation time of 0 skips the test.
  if (direct && created != 0 && (created < now_ticks - window || created > now_ticks + window)) {
    // At most one stale result a minute for each sender; the rest are quiet and don't extend that
    // minute.
    if (s.stale_noted && now >= *s.stale_noted && now - *s.stale_noted < std::chrono::minutes(1)) {
      return FrameTake::stale_quiet;
    }
    s.stale_noted = now;
    return FrameTake::stale;
  }
  if (direct) {
    auto seen = std::find_if(s.digests.begin(), s.digests.end(), [&](const auto& d) { return d.first == digest; });
    if (seen != s.digests.end()) {
      // The first arrival is stored with 0. If kRepeatAnswers were 2, four arrivals would give
      // post, repeat, repeat, repeat_quiet.
      if (seen->second >= kRepeatAnswers) return FrameTake::repeat_quiet;
      ++seen->second;
      return FrameTake::repeat;
    }
  }
  // Stale frames and repeats have returned by now and cost no token. A rate-limited frame is not
  // remembered, so sending it again can still succeed.
  if (!s.rate->take(now)) return FrameTake::rate_limited;
  if (direct) {
    if (s.digests.size() >= kDigestsPerSender) s.digests.erase(s.digests.begin());
    s.digests.emplace_back(digest, 0);
  }
  return FrameTake::post;
}

// A sibling must also be a contact; the siblings table alone gives no standing. A null table
// counts as empty.
SenderClass sender_class(const FrameGate& gate, const Key32& signer) {
  if (gate.contacts && gate.contacts->contains(signer)) {
    return gate.siblings && gate.siblings->contains(signer) ? SenderClass::sibling : SenderClass::contact;
  }
  if (gate.rosters && gate.rosters->member(signer)) return SenderClass::member;
  return SenderClass::stranger;
}

bool known_sender(const FrameGate& gate, const Key32& signer) {
  return sender_class(gate, signer) != SenderClass::stranger;
}

FrameAdmission admit_frame(const FrameGate& gate, std::string_view section, const Key32& signer,
                           const SocketAddr& from, base::Clock::Monotonic now) {
  const SenderClass who = sender_class(gate, signer);
  if (!class_may_send(who, section)) return FrameAdmission::unknown;
  if (who != SenderClass::stranger) return FrameAdmission::known;
  // Without a guard strangers can't be limited, so they are refused.
  if (!gate.guard) return FrameAdmission::unknown;
  return gate.guard->strangers().allow(from, now) ? FrameAdmission::stranger : FrameAdmission::rate_limited;
}

FrameTake take_frame(const FrameGate& gate, base::ByteView doc, const Key32& signer, std::int64_t now_ticks,
                     base::Clock::Monotonic now, bool direct) {
  if (!gate.guard) return FrameTake::post;
  auto header = qxd::QxdHeader::parse(doc);
  if (!header) return FrameTake::post;
  const Key32 digest = wire::HeaderChecks::provenance(*header).value_or(primitives::blake3(doc));
  const std::int64_t created = wire::header_ticks(*header);
  const std::string_view kind = header->toc.empty() ? std::string_view() : std::string_view(header->toc.front().name);
  direct = direct && kind_remembered(kind);
  // A clock held by the guard overrides both times passed in.
  if (base::Clock* clock = gate.guard->clock()) {
    now = clock->monotonic_now();
    now_ticks = qxd::OrvenTime::now(*clock);
  }
  const FrameTake t = gate.guard->take(signer, digest, created, now_ticks, now, direct);
  // Only stale is logged, not stale_quiet, and the section name is cut to 32 characters.
  if (t == FrameTake::stale) {
    logging::info("Status: {} from {} REFUSED - created outside the freshness window",
                  {logging::LogValue::of_text(std::string(kind.substr(0, 32))),
                   logging::LogValue::of_text(signer_key_text(signer))});
  }
  return t;
}

}  // namespace qorvat::network::status
