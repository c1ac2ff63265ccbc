#pragma once
// The hardened hash: BLAKE3 over the input with a 48-byte prefix in front. The
// prefix comes from the input's BLAKE3 extendable output, run through sixteen
// passes of a fixed program over sixteen 24-bit words. Tags, tokens,
// identifiers and seeds of the friendship chains are taken with it.

#include <array>
#include <cstdint>

#include "base/bytes.hpp"

namespace qorvat::crypto {

using Hash32 = std::array<std::uint8_t, 32>;

Hash32 hardened_hash(base::ByteView input);

namespace detail {
// One operation of the program on the 16-bit and 8-bit parts of words A and B:
// the 24-bit result (8-bit part on top). Exposed for tests of the table.
std::uint32_t hardened_op(std::uint32_t word_a, std::uint32_t word_b);
// The 48-byte prefix of an input whose 64 bytes of extendable output are `x`.
std::array<std::uint8_t, 48> hardened_prefix(const std::array<std::uint8_t, 64>& x);
// The 48-byte prefix of `input`: its first 64 bytes of BLAKE3 extendable output
// through the program. The hardened hash and the system hash differ only in
// what they hash it with.
std::array<std::uint8_t, 48> mixed_prefix(base::ByteView input);
}  // namespace detail

}  // namespace qorvat::crypto
