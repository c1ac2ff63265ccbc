#pragma once
// The repairs the engine told while the vault was open, kept for whoever
// shows the vault's health: blocks of each file written again from the other,
// how far the last rebuild of a whole file has come, and which file serves
// alone when the other was refused or set aside.

#include <cstdint>
#include <mutex>
#include <optional>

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

  // How far the last rebuild of a file from the other has come.
  struct Restore {
    belmistrad::VaultFile file = belmistrad::VaultFile::secondary;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const Restore&) const = default;
  };
  void restoring(const Restore& r) {
    std::lock_guard lock(mu_);
    restore_ = r;
  }
  std::optional<Restore> restore() const {
    std::lock_guard lock(mu_);
    return restore_;
  }

  // The file that serves alone for the rest of the session, or none while
  // both serve (a file rebuilt beside the other is told by `restore`).
  void serving_alone(std::optional<belmistrad::VaultFile> file) {
    std::lock_guard lock(mu_);
    alone_ = file;
  }
  std::optional<belmistrad::VaultFile> alone() const {
    std::lock_guard lock(mu_);
    return alone_;
  }

 private:
  static std::size_t index(belmistrad::VaultFile file) { return static_cast<std::size_t>(file); }

  mutable std::mutex mu_;
  belmistrad::RepairCounts counts_[2]{};
  std::optional<Restore> restore_;
  std::optional<belmistrad::VaultFile> alone_;
};

}  // namespace yelb
