#pragma once
// The pairing radios' side of adding a device: whether the short-range beacon
// should scan, the beacons heard, and the secret of the last NFC tap. Shared
// with the threads that would drive the radios; each part has its own lock.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/secret.hpp"

namespace qorvat::network::wire {

using BeaconTag = std::array<std::uint8_t, 16>;

class PairingSlots {
 public:
  void set_scanning_wanted(bool wanted) {
    std::lock_guard lock(beacon_mu_);
    scanning_wanted_ = wanted;
  }
  bool scanning_wanted() const {
    std::lock_guard lock(beacon_mu_);
    return scanning_wanted_;
  }

  void add_heard(const BeaconTag& tag) {
    std::lock_guard lock(heard_mu_);
    heard_.push_back(tag);
  }
  void clear_heard() {
    std::lock_guard lock(heard_mu_);
    heard_.clear();
  }
  std::vector<BeaconTag> heard() const {
    std::lock_guard lock(heard_mu_);
    return heard_;
  }

  // A tap delivered `secret`; it stays pending until taken.
  void tap(const base::Secret<32>& secret) {
    std::lock_guard lock(nfc_mu_);
    tap_secret_ = secret;
    tap_pending_ = true;
  }
  // The pending tap's secret, taken and cleared in one locked section; none
  // when no tap is pending.
  std::optional<base::Secret<32>> take_tap() {
    std::lock_guard lock(nfc_mu_);
    if (!tap_pending_) return std::nullopt;
    tap_pending_ = false;
    return tap_secret_;
  }

 private:
  mutable std::mutex beacon_mu_;
  bool scanning_wanted_ = false;
  mutable std::mutex heard_mu_;
  std::vector<BeaconTag> heard_;
  std::mutex nfc_mu_;
  bool tap_pending_ = false;
  base::Secret<32> tap_secret_;
};

}  // namespace qorvat::network::wire
