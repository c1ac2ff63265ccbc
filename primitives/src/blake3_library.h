#ifndef PRIMITIVES_BLAKE3_LIBRARY_H
#define PRIMITIVES_BLAKE3_LIBRARY_H
/* What this code takes from the BLAKE3 C library beyond its public header: two
   kernels its internal header declares. They are not part of its interface, so the
   build takes one version only (third_party/CMakeLists.txt pins it and checks the
   header's version string); blake3_library_check.c compiles these declarations
   beside the library's own, which fails at build time if one no longer matches. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The portable compression function: the one-chain kernel where there is no faster
   one (blake3_scalar.cpp). */
void blake3_compress_in_place_portable(uint32_t cv[8], const uint8_t block[64], uint8_t block_len,
                                       uint64_t counter, uint8_t flags);

/* The dispatching multi-input kernel: `blocks` whole blocks of each input, the inputs
   side by side in SIMD lanes. */
void blake3_hash_many(const uint8_t* const* inputs, size_t num_inputs, size_t blocks, const uint32_t key[8],
                      uint64_t counter, bool increment_counter, uint8_t flags, uint8_t flags_start,
                      uint8_t flags_end, uint8_t* out);

#ifdef __cplusplus
}
#endif

#endif
