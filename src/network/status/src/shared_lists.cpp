/*
 * Holds two small mutex-guarded lists: failure counts per key, and the devices listed under each
 * group token. Each method takes the lock for its whole run and hands out values or copies, so
 * callers never hold a reference into a list. Lookups are linear scans.
 */
#include "qorvat/network/status/shared_lists.hpp"

#include <algorithm>

#include "qorvat/network/status/receiver_helpers.hpp"

namespace qorvat::network::status {

void PingFailures::bump(const Key32& key) {
  std::lock_guard lock(mu_);
  for (auto& [k, n] : counts_) {
    if (k != key) continue;
    // The count stays at 255, because one more step would wrap the eight-bit value to 0 and make a
    // long-failing key look like one that never failed.
    if (n < 255) ++n;
    return;
  }
  counts_.emplace_back(key, 1);
}

void PingFailures::forget(const Key32& key) {
  std::lock_guard lock(mu_);
  forget_key_entries(counts_, key);
}

std::uint8_t PingFailures::count(const Key32& key) const {
  std::lock_guard lock(mu_);
  for (const auto& [k, n] : counts_) {
    if (k == key) return n;
  }
  return 0;
}

// Replaces what the token had, so a token set this way has one entry at most. An empty device list
// removes the token.
void GroupRosterRegistry::set(const Key32& tok, std::vector<Key32> devices) {
  std::lock_guard lock(mu_);
  std::erase_if(entries_, [&](const auto& e) { return e.first == tok; });
  if (!devices.empty()) entries_.emplace_back(tok, std::move(devices));
}

void GroupRosterRegistry::replace(std::vector<Entry> entries) {
  std::lock_guard lock(mu_);
  entries_ = std::move(entries);
}

std::vector<GroupRosterRegistry::Entry> GroupRosterRegistry::entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

void GroupRosterRegistry::clear() {
  std::lock_guard lock(mu_);
  entries_.clear();
}

bool GroupRosterRegistry::lists(const Key32& tok, const Key32& device) const {
  std::lock_guard lock(mu_);
  for (const auto& [t, devices] : entries_) {
    if (t == tok && std::find(devices.begin(), devices.end(), device) != devices.end()) return true;
  }
  return false;
}

bool GroupRosterRegistry::member(const Key32& device) const {
  std::lock_guard lock(mu_);
  for (const auto& entry : entries_) {
    if (std::find(entry.second.begin(), entry.second.end(), device) != entry.second.end()) return true;
  }
  return false;
}

}  // namespace qorvat::network::status
