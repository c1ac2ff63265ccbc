/*
 * Small notices kept until a reader collects them: a flag for a changed own address, and one
 * device key that take hands out once.
 */
#include "qorvat/network/status/drain_notices.hpp"

namespace qorvat::network::status {

bool OwnLanAddress::observe(const IpAddr& addr) {
  const IpAddr a = addr.normalized();
  // The first address only fills known_; it is not a change.
  const bool changed = known_ && *known_ != a;
  known_ = a;
  if (changed) flag_.raise();
  return changed;
}

void ReaimedPeerNotice::set(const wire::Key32& device) {
  std::lock_guard lock(mu_);
  device_ = device;
}

std::optional<wire::Key32> ReaimedPeerNotice::take() {
  std::lock_guard lock(mu_);
  return std::exchange(device_, std::nullopt);
}

}  // namespace qorvat::network::status
