/*
 * Zeroes memory with sodium_memzero, which the compiler may not drop as a dead store.
 */
#include "base/secret.hpp"

#include <sodium.h>

namespace base {

void wipe(std::span<std::uint8_t> bytes) noexcept { sodium_memzero(bytes.data(), bytes.size()); }

void wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr) sodium_memzero(data, size);
}

}  // namespace base
