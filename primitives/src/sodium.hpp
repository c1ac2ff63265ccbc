#pragma once
// libsodium is set up once per process before its first use.

namespace primitives::detail {

// Calls sodium_init() exactly once (thread-safe); a failure is fatal.
void ensure_sodium();

}  // namespace primitives::detail
