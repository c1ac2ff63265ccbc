#pragma once
// Key material that is wiped before its memory is freed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace base {

// Overwrites `bytes` with zeros in a way the compiler cannot elide.
void wipe(std::span<std::uint8_t> bytes) noexcept;
void wipe(void* data, std::size_t size) noexcept;

// A fixed-size secret.
template <std::size_t N>
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::span<const std::uint8_t, N> bytes) {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(bytes_); }

  static constexpr std::size_t size() { return N; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<std::uint8_t, N> span() { return bytes_; }
  std::span<const std::uint8_t, N> span() const { return bytes_; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

  // Constant-time comparison.
  friend bool operator==(const Secret& a, const Secret& b) {
    std::uint8_t d = 0;
    for (std::size_t i = 0; i < N; ++i) d |= a.bytes_[i] ^ b.bytes_[i];
    return d == 0;
  }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// An allocator that wipes memory before handing it back.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// A growable secret buffer; every allocation it drops is wiped first.
// Note: bytes left behind by shrinking stay in the buffer until it is freed.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace base
