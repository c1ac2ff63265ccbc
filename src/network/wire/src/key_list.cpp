#include "qorvat/network/wire/key_list.hpp"

#include <algorithm>
#include <utility>

namespace qorvat::network::wire {

void KeyList::replace(std::vector<Key32> keys) {
  {
    std::lock_guard lock(mu_);
    keys_.swap(keys);
  }
}

bool KeyList::contains(const Key32& key) const {
  std::lock_guard lock(mu_);
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::vector<Key32> KeyList::copy() const {
  std::lock_guard lock(mu_);
  return keys_;
}

}  // namespace qorvat::network::wire
