/*
 * Bounds the queue of status events by number and by payload bytes, and keeps one sender from
 * taking all of it. An event is measured by status_update_bytes, attributed by
 * status_update_sender and then offered to admit; each admitted event must later be given back
 * through release with the same size and sender. Totals, shares per sender and drop counts sit
 * behind one mutex in StatusQueueBound, which both ends of the channel share.
 */
#include "qorvat/network/status/status_queue.hpp"

#include <algorithm>
#include <variant>

#include "logging/log.hpp"
#include "qorvat/network/status/frame_events.hpp"

namespace qorvat::network::status {
namespace {

std::size_t held(const base::Bytes& b) { return b.size(); }
std::size_t held(const std::optional<base::Bytes>& b) { return b ? b->size() : 0; }
template <class T>
std::size_t held(const std::vector<T>& v) {
  // Counts the elements themselves but not what they own; memory behind an element has to be added
  // separately, as is done for lane_heads in the Online case.
  return v.size() * sizeof(T);
}
std::size_t held(const wire::ClutchOffer& o) {
  std::size_t n = 0;
  // Table entries without a member pointer have no field to measure and count as nothing.
  for (const wire::ClutchOfferKey& k : wire::kClutchOfferKeyTable) n += k.member == nullptr ? 0 : (o.*k.member).size();
  return n;
}
std::size_t held(const wire::ClutchKemResponse& r) {
  std::size_t n = 0;
  for (const base::Bytes* b : {&r.frodo976, &r.frodo1344, &r.ntru701, &r.sntrup761, &r.mlkem1024, &r.mceliece,
                               &r.hqc256, &r.p384, &r.secp256k1, &r.p256, &r.p521}) {
    n += b->size();
  }
  return n;
}

// The payload of each kind that holds one; the rest hold nothing beside their record.
struct PayloadBytes {
  std::size_t operator()(const Online& e) const {
    std::size_t n = held(e.tail.sync) + held(e.tail.lockd) + held(e.tail.name) + held(e.tail.abt);
    for (const SyncRecord& r : e.tail.sync) n += held(r.lane_heads);
    return n;
  }
  std::size_t operator()(const ChatMessage& e) const { return held(e.data); }
  std::size_t operator()(const ChainResetReceived& e) const { return held(e.frame.data); }
  std::size_t operator()(const ChainSyncReceived& e) const { return held(e.data); }
  std::size_t operator()(const CkptRootReceived& e) const { return held(e.data); }
  std::size_t operator()(const DepartReqReceived& e) const { return held(e.frame.cs); }
  std::size_t operator()(const CkptStateReceived& e) const { return held(e.data); }
  std::size_t operator()(const AttachBlobReceived& e) const { return held(e.data); }
  std::size_t operator()(const AttachProgress& e) const { return held(e.transfers); }
  std::size_t operator()(const AttachManifestReceived& e) const { return held(e.data); }
  std::size_t operator()(const AttachChunkReceived& e) const { return held(e.data); }
  std::size_t operator()(const PigeonChunkReceived& e) const { return held(e.data) + held(e.snm); }
  std::size_t operator()(const PigeonWantReceived& e) const { return held(e.want); }
  std::size_t operator()(const AttachReqReceived& e) const { return held(e.want); }
  std::size_t operator()(const AvatarReceived& e) const { return held(e.data); }
  std::size_t operator()(const HistoryPageReceived& e) const { return held(e.data); }
  std::size_t operator()(const BlindFrameReceived& e) const { return held(e.blob); }
  std::size_t operator()(const PTReceived& e) const { return held(e.data); }
  std::size_t operator()(const ClutchOfferReceived& e) const { return held(e.offer); }
  std::size_t operator()(const ClutchKemResponseReceived& e) const { return held(e.response); }
  std::size_t operator()(const WfdCredReceived& e) const { return held(e.frame.data); }
  template <class T>
  std::size_t operator()(const T&) const {
    return 0;
  }
};

}  // namespace

std::size_t status_update_bytes(const StatusUpdate& event) { return std::visit(PayloadBytes{}, event); }

Key32 status_update_sender(const StatusUpdate& event) {
  if (const auto* pt = std::get_if<PTReceived>(&event)) return pt->sender;
  // Events without a signer all fall back to the same default key, so they are counted together as
  // one sender.
  return frame_event_signer(event).value_or(Key32{});
}

// Kinds with no drops are left out: counts of 2 and 1 for kinds named a and b give "a 2, b 1".
std::string dropped_by_kind_text(const std::array<std::uint64_t, kStatusUpdateKinds>& dropped) {
  std::string out;
  for (std::size_t kind = 0; kind < kStatusUpdateKinds; ++kind) {
    if (dropped[kind] == 0) continue;
    if (!out.empty()) out += ", ";
    out += kStatusUpdateNames[kind];
    out += ' ';
    out += std::to_string(dropped[kind]);
  }
  return out;
}

// Returns true when the event may be queued, and has then already counted it. A run of drops logs
// one line at its start and one at the next admission, whichever sender that comes from; both are
// written after the lock is released.
bool StatusQueueBound::admit(std::size_t kind, std::size_t bytes, const Key32& sender) {
  std::array<std::uint64_t, kStatusUpdateKinds> drops{};
  {
    std::lock_guard lock(mu_);
    const auto held = senders_.find(sender);
    const Held mine = held == senders_.end() ? Held{} : held->second;
    const std::size_t others = senders_.size() - (held == senders_.end() ? 0 : 1);
    // Past half of either cap, a sender at its share takes no more room.
    const auto at_share = [&](std::size_t total, std::size_t own, std::size_t cap) {
      // With a cap of 100 and one other sender, the share is 100 / 3 = 33: once the total reaches
      // 50, a sender holding 33 or more is refused. A lone sender stops at 100 / 2 = 50, which
      // leaves room for a newcomer. The minimum of 1 lets a sender with nothing queued in even
      // when there are more senders than the cap has places.
      return total >= cap / 2 && own >= std::max<std::size_t>(1, cap / (others + 2));
    };
    const bool past_share =
        at_share(events_, mine.events, limits_.events) || at_share(bytes_, mine.bytes, limits_.bytes);
    // The byte test subtracts instead of adding, so a huge size cannot overflow it. This needs
    // bytes_ to stay within the limit, which holds because no event is admitted beyond it.
    if (events_ >= limits_.events || bytes > limits_.bytes - bytes_ || past_share) {
      dropped_[kind] += 1;
      if (overflowing_) return false;
      overflowing_ = true;
    } else {
      events_ += 1;
      bytes_ += bytes;
      Held& h = senders_[sender];
      h.events += 1;
      h.bytes += bytes;
      if (!overflowing_) return true;
      overflowing_ = false;
      drops = std::exchange(dropped_, {});
    }
  }
  // All zeros means that a run of drops has just begun. When a run ends, at least one count is
  // set, since the drop that started it was counted before overflowing_ was raised.
  if (drops == std::array<std::uint64_t, kStatusUpdateKinds>{}) {
    logging::info("NET: status queue full \u2014 dropping new events until the drain catches up");
    return false;
  }
  std::uint64_t total = 0;
  for (const std::uint64_t n : drops) total += n;
  logging::info("NET: status queue has room again \u2014 {} event(s) dropped ({})",
                {logging::LogValue::of_unsigned(total), logging::LogValue::of_text(dropped_by_kind_text(drops))});
  return true;
}

// Undoes one successful admit. The size must be the one given to admit, as the totals are reduced
// without a check.
void StatusQueueBound::release(std::size_t bytes, const Key32& sender) {
  std::lock_guard lock(mu_);
  events_ -= 1;
  bytes_ -= bytes;
  if (auto it = senders_.find(sender); it != senders_.end()) {
    it->second.events -= 1;
    it->second.bytes -= std::min(bytes, it->second.bytes);
    // Idle senders must go, because the size of senders_ decides how small each share is; entries
    // left behind would shrink the shares of the active ones.
    if (it->second.events == 0) senders_.erase(it);
  }
}

std::size_t StatusQueueBound::events_of(const Key32& sender) const {
  std::lock_guard lock(mu_);
  const auto it = senders_.find(sender);
  return it == senders_.end() ? 0 : it->second.events;
}

std::size_t StatusQueueBound::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::size_t StatusQueueBound::bytes() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

std::pair<StatusSender, StatusReceiver> status_channel(StatusQueueLimits limits) {
  auto [tx, rx] = base::channel<StatusUpdate>();
  auto bound = std::make_shared<StatusQueueBound>(limits);
  StatusSender sender;
  sender.events.emplace(std::move(tx));
  sender.bound = bound;
  return {std::move(sender), StatusReceiver(std::move(rx), std::move(bound))};
}

}  // namespace qorvat::network::status
