#pragma once
// The handle hash: the 32-byte memory-hard value that names an identity, computed
// from its handle. It fills and hashes a 24,873,856-byte buffer seventeen times
// (about a second of one core), so callers run it on worker threads. Every device
// must compute the same value, so the function is fixed bit for bit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace oxq {

using HandleSeed = std::array<std::uint8_t, 32>;
using HandleHash = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kHandleBufferSize = 24'873'856;
inline constexpr std::size_t kHandleBlockCount = kHandleBufferSize / 32;  // 777,308
inline constexpr int kHandlePasses = 17;

// The handle seed: the plain BLAKE3 hash of the handle written as a document text
// value of the x kind (marker, character count, coded text). Cheap; other keys bind it.
HandleSeed handle_seed(std::string_view handle);

// The handle hash of a handle: the memory-hard passes over its seed.
HandleHash hash_handle(std::string_view handle);

// The memory-hard passes over a handle seed. Takes one allocation of
// kHandleBufferSize bytes for the call; pure, so any number may run at once.
HandleHash hash_handle_seed(const HandleSeed& seed);

}  // namespace oxq
