#pragma once
// The repairs the engine told while the vault was open, kept for whoever
// shows the vault's health: blocks of each file written again from the other.

#include <mutex>

#include "belmistrad/events.hpp"

namespace yelb {

class RepairTally {
 public:
  void add(belmistrad::VaultFile file, const belmistrad::RepairCounts& counts) {
    std::lock_guard lock(mu_);
    counts_[index(file)] += counts;
  }
  belmistrad::RepairCounts of(belmistrad::VaultFile file) const {
    std::lock_guard lock(mu_);
    return counts_[index(file)];
  }

 private:
  static std::size_t index(belmistrad::VaultFile file) { return static_cast<std::size_t>(file); }

  mutable std::mutex mu_;
  belmistrad::RepairCounts counts_[2]{};
};

}  // namespace yelb
