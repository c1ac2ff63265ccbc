#include "oxq/handle_hash.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/fatal.hpp"
#include "handle_passes.hpp"
#include "primitives/blake3.hpp"
#include "qxd/value.hpp"
#include "u256.hpp"

namespace oxq {
namespace {

struct FreeBuffer {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t[], FreeBuffer>;

// The work buffer, on huge pages where the system offers them: the second run reads
// at random offsets all over it, and small pages make every read a TLB miss. Its
// bytes are written before they are read in each pass, so it is not cleared.
Buffer allocate_buffer(std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  if (p == nullptr) base::fatal("handle hash: out of memory");
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, rounded, MADV_HUGEPAGE);  // a hint; ignoring a refusal is fine
#endif
  return Buffer(p);
}

// One pass: fills the buffer from the state and returns the hash of the buffer.
HandleSeed run_pass(std::uint8_t* buf, std::size_t blocks, const HandleSeed& state,
                    std::uint64_t pass) {
  const std::uint64_t split_modulus = 16 * blocks;  // half the buffer
  const std::uint64_t split_base = 8 * blocks;      // a quarter of it
  const U256 x = U256::from_be(state.data()) + U256::from_u64(pass);
  const std::uint64_t n = (x.mod(split_modulus) + split_base) / 32;

  std::memcpy(buf, state.data(), 32);
  // First run: each block from the hash of the one before it, plus X and its index.
  U256 prev = U256::from_be(buf);
  for (std::uint64_t i = 1; i < n; ++i) {
    const auto h = primitives::blake3_32_words(buf + 32 * (i - 1));
    prev = U256::from_le_words(h) + x + U256::from_u64(i);
    prev.to_be(buf + 32 * i);
  }
  // Second run: the hash of a 32-byte window at a data-dependent byte offset inside
  // the blocks already written, plus X and the new block's byte offset. The window's
  // offset is the previous block modulo the bytes before it. That modulus does not
  // depend on the data: its constants for the next block are made before the hash,
  // off the chain of dependent steps.
  SmallModulus before(32 * (n - 1));
  for (std::uint64_t j = n; j < blocks; ++j) {
    const std::uint64_t q = before.of(prev);
    before = SmallModulus(32 * j);
    const auto h = primitives::blake3_32_words(buf + q);
    prev = U256::from_le_words(h) + x + U256::from_u64(32 * j);
    prev.to_be(buf + 32 * j);
  }
  return primitives::blake3(base::ByteView(buf, 32 * blocks));
}

}  // namespace

namespace detail {

HandleHash run_handle_passes(const HandleSeed& seed, std::size_t blocks, int passes) {
  base::ensure(blocks >= 8, "handle hash: buffer too small");
  base::ensure(32 * blocks <= SmallModulus::kLimit, "handle hash: buffer too large");
  const Buffer buf = allocate_buffer(32 * blocks);
  HandleSeed state = seed;
  for (int pass = 0; pass < passes; ++pass) {
    state = run_pass(buf.get(), blocks, state, static_cast<std::uint64_t>(pass));
  }
  return state;
}

}  // namespace detail

HandleSeed handle_seed(std::string_view handle) {
  return primitives::blake3(qxd::QxdType::x(std::string(handle)).encode());
}

HandleHash hash_handle(std::string_view handle) { return hash_handle_seed(handle_seed(handle)); }

HandleHash hash_handle_seed(const HandleSeed& seed) {
  return detail::run_handle_passes(seed, kHandleBlockCount, kHandlePasses);
}

}  // namespace oxq
