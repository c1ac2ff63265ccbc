// The one-chain BLAKE3 kernel in use: on x86-64 the scalar-register compression of
// blake3_x86.S (scripts/gen_blake3_x86.py), with `rorx` where the CPU has BMI2;
// elsewhere, or when switched, the C library's portable one.

#include <cstring>

#include "base/fatal.hpp"
#include "blake3_internal.hpp"
#include "primitives/detail/blake3_kernels.hpp"

#if QORVAT_BLAKE3_X86
extern "C" {
void primitives_blake3_compress_rorx(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                                     std::uint64_t counter, std::uint8_t flags);
void primitives_blake3_blocks_rorx(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n,
                                   std::uint64_t counter, std::uint8_t flags);
void primitives_blake3_compress_ror(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                                    std::uint64_t counter, std::uint8_t flags);
void primitives_blake3_blocks_ror(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n,
                                  std::uint64_t counter, std::uint8_t flags);
void primitives_blake3_compress_half_rorx(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags);
void primitives_blake3_compress_half_ror(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags);
}
#endif

namespace primitives::detail {
namespace {

void portable_blocks(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n, std::uint64_t counter,
                     std::uint8_t flags) {
  for (std::size_t i = 0; i < n; ++i) {
    blake3_compress_in_place_portable(cv, blocks + 64 * i, 64, counter, flags);
    flags = static_cast<std::uint8_t>(flags & ~kChunkStart);
  }
}

void portable_half(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags) {
  std::uint8_t block[64] = {};
  std::memcpy(block, words, 32);
  blake3_compress_in_place_portable(cv, block, 32, 0, flags);
}

struct Kernel {
  decltype(&blake3_compress_in_place_portable) compress = nullptr;
  decltype(&portable_blocks) blocks = nullptr;
  decltype(&portable_half) half = nullptr;
};

Kernel kernel_for(Blake3ScalarKernel which) {
  const Kernel portable{blake3_compress_in_place_portable, portable_blocks, portable_half};
#if QORVAT_BLAKE3_X86
  __builtin_cpu_init();
  const bool bmi2 = __builtin_cpu_supports("bmi2");
  const Kernel rorx{primitives_blake3_compress_rorx, primitives_blake3_blocks_rorx,
                    primitives_blake3_compress_half_rorx};
  const Kernel ror{primitives_blake3_compress_ror, primitives_blake3_blocks_ror, primitives_blake3_compress_half_ror};
  switch (which) {
    case Blake3ScalarKernel::best:
      return bmi2 ? rorx : ror;
    case Blake3ScalarKernel::rorx:
      return bmi2 ? rorx : Kernel{};
    case Blake3ScalarKernel::ror:
      return ror;
    case Blake3ScalarKernel::portable:
      return portable;
  }
  return Kernel{};
#else
  return which == Blake3ScalarKernel::best || which == Blake3ScalarKernel::portable ? portable : Kernel{};
#endif
}

Kernel& current() {
  static Kernel k = kernel_for(Blake3ScalarKernel::best);
  return k;
}

}  // namespace

bool select_blake3_scalar_kernel(Blake3ScalarKernel kernel) {
  const Kernel k = kernel_for(kernel);
  if (k.compress == nullptr) return false;
  current() = k;
  return true;
}

void blake3_compress(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                     std::uint64_t counter, std::uint8_t flags) {
  current().compress(cv, block, block_len, counter, flags);
}

void blake3_compress_blocks(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n,
                            std::uint64_t counter, std::uint8_t flags) {
  base::ensure(n > 0, "blake3_compress_blocks: no blocks");
  current().blocks(cv, blocks, n, counter, flags);
}

void blake3_compress_half_block(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags) {
  current().half(cv, words, flags);
}

}  // namespace primitives::detail
