#pragma once
// The lists the receive task shares with the command loop and the UI side,
// each behind its own mutex, held for one lookup or change.

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/key_list.hpp"

namespace qorvat::network::status {

using wire::Key32;

// A list of device keys behind its lock.
using wire::KeyList;

// The device keys of every contact's devices.
using ContactKeys = KeyList;

// Unanswered pings per device (the time-out counts), kept by the command loop.
class PingFailures {
 public:
  using Counts = std::vector<std::pair<Key32, std::uint8_t>>;

  void bump(const Key32& key);
  // Drops every entry of `key` (the device showed life).
  void forget(const Key32& key);
  std::uint8_t count(const Key32& key) const;
  // Runs `f` on the counts with the lock held (the liveness pass).
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mu_);
    return f(counts_);
  }

 private:
  mutable std::mutex mu_;
  Counts counts_;
};

// A list behind its own mutex, changed only through `with`.
template <class T>
class LockedList {
 public:
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mu_);
    return f(items_);
  }
  std::size_t size() const {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  mutable std::mutex mu_;
  std::vector<T> items_;
};

// This device's key as its own LAN beacons carry it: the program sets it
// whenever the device key is installed. All zeros until then, and a zero key
// never matches a beacon.
class OwnKeySlot {
 public:
  void set(const Key32& key) {
    std::lock_guard lock(mu_);
    key_ = key;
  }
  Key32 get() const {
    std::lock_guard lock(mu_);
    return key_;
  }

 private:
  mutable std::mutex mu_;
  Key32 key_{};
};

// The group code's (conversation token, member devices) entries: they admit a
// chat frame from a group member who is no contact, for that group's token only.
class GroupRosterRegistry {
 public:
  using Entry = std::pair<Key32, std::vector<Key32>>;
  // Sets the members of `tok` (an empty list removes the entry).
  void set(const Key32& tok, std::vector<Key32> devices);
  // Replaces every entry at once; an entry without devices is kept.
  void replace(std::vector<Entry> entries);
  std::vector<Entry> entries() const;
  bool lists(const Key32& tok, const Key32& device) const;
  // Whether any group lists `device`.
  bool member(const Key32& device) const;
  // Drops every entry (the identity is gone).
  void clear();

 private:
  mutable std::mutex mu_;
  std::vector<std::pair<Key32, std::vector<Key32>>> entries_;
};

}  // namespace qorvat::network::status
