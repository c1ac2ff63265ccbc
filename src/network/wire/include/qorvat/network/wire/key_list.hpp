#pragma once
// A list of device keys behind its own lock, held for one lookup or for the
// replacement of the whole list (the old one is freed after the lock).

#include <mutex>
#include <vector>

#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

class KeyList {
 public:
  void replace(std::vector<Key32> keys);
  bool contains(const Key32& key) const;
  std::vector<Key32> copy() const;

 private:
  mutable std::mutex mu_;
  std::vector<Key32> keys_;
};

}  // namespace qorvat::network::wire
