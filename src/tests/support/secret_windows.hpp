#pragma once
// Whether a text shows a secret: every 8-byte window of the secrets a test
// collects, looked for in a text as raw bytes or as 16 hex digits.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/encoding.hpp"

namespace qorvat::testing {

class SecretWindows {
 public:
  void add(base::ByteView bytes) {
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      windows_.push_back(w);
    }
  }
  void seal() {
    std::sort(windows_.begin(), windows_.end());
    windows_.erase(std::unique(windows_.begin(), windows_.end()), windows_.end());
  }
  bool has(const std::uint8_t* p) const {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return std::binary_search(windows_.begin(), windows_.end(), w);
  }
  // A window as raw bytes, or written as 16 hex digits, anywhere in `text`.
  bool leaks(std::string_view text) const {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i + 8 <= text.size(); ++i) {
      if (has(raw + i)) return true;
    }
    for (std::size_t i = 0; i + 16 <= text.size(); ++i) {
      auto decoded = base::from_hex(text.substr(i, 16));
      if (decoded && decoded->size() == 8 && has(decoded->data())) return true;
    }
    return false;
  }

 private:
  std::vector<std::uint64_t> windows_;
};

}  // namespace qorvat::testing
