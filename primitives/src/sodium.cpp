#include "sodium.hpp"

#include <sodium.h>

#include "base/fatal.hpp"

namespace primitives::detail {

void ensure_sodium() {
  // Thread-safe static initialisation runs sodium_init() once.
  static const bool ready = sodium_init() >= 0;
  if (!ready) base::fatal("primitives: libsodium failed to initialise");
}

}  // namespace primitives::detail
