#pragma once
// The handle hash's passes over a buffer of any number of 32-byte blocks, so tests can
// run the same code on a small buffer. The split constants scale with the buffer: the
// modulus is half its length, the base a quarter.

#include <cstddef>

#include "oxq/handle_hash.hpp"

namespace oxq::detail {

HandleHash run_handle_passes(const HandleSeed& seed, std::size_t blocks, int passes);

}  // namespace oxq::detail
