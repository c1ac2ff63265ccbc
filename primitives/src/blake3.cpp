#include "primitives/blake3.hpp"

#include <blake3.h>

#include <cstring>

#include "base/fatal.hpp"

// The library's portable compression function (declared in its internal header, which is
// C only). For one latency-bound compression it beats the SIMD kernels.
extern "C" void blake3_compress_in_place_portable(std::uint32_t cv[8], const std::uint8_t block[64],
                                         std::uint8_t block_len, std::uint64_t counter,
                                         std::uint8_t flags);

namespace primitives {
namespace {

constexpr std::uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                  0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::uint8_t kChunkStart = 1, kChunkEnd = 2, kRoot = 8;

static_assert(sizeof(blake3_hasher) == 1912 && alignof(blake3_hasher) <= 8,
              "update Blake3::state_ to the C library's hasher size");

blake3_hasher* as_hasher(std::array<std::uint8_t, 1912>& s) {
  return reinterpret_cast<blake3_hasher*>(s.data());
}
const blake3_hasher* as_hasher(const std::array<std::uint8_t, 1912>& s) {
  return reinterpret_cast<const blake3_hasher*>(s.data());
}

}  // namespace

Blake3::Blake3() { blake3_hasher_init(as_hasher(state_)); }

Blake3 Blake3::keyed(std::span<const std::uint8_t, blake3_key_size> key) {
  Blake3 h{Tag{}};
  blake3_hasher_init_keyed(as_hasher(h.state_), key.data());
  return h;
}

Blake3 Blake3::derive_key(std::string_view context) {
  Blake3 h{Tag{}};
  blake3_hasher_init_derive_key_raw(as_hasher(h.state_), context.data(), context.size());
  return h;
}

Blake3::Blake3(const Blake3& other) : state_(other.state_) {}

Blake3& Blake3::operator=(const Blake3& other) {
  state_ = other.state_;
  return *this;
}

Blake3::~Blake3() { base::wipe(state_); }

Blake3& Blake3::update(base::ByteView data) {
  if (!data.empty()) blake3_hasher_update(as_hasher(state_), data.data(), data.size());
  return *this;
}

Blake3Digest Blake3::finalize() const {
  Blake3Digest out;
  blake3_hasher_finalize(as_hasher(state_), out.data(), out.size());
  return out;
}

void Blake3::finalize(std::span<std::uint8_t> out, std::uint64_t offset) const {
  if (out.empty()) return;
  blake3_hasher_finalize_seek(as_hasher(state_), offset, out.data(), out.size());
}

namespace {

constexpr std::size_t kChunkLen = 1024;

// The plain hash of at most one chunk: its blocks chained through the portable
// compression (latency-bound, where it beats the SIMD kernels), the last one as root.
Blake3Digest blake3_one_chunk(base::ByteView data) {
  std::uint32_t cv[8];
  std::memcpy(cv, kIv, sizeof cv);
  std::size_t at = 0;
  std::uint8_t flags = kChunkStart;
  while (data.size() - at > 64) {
    blake3_compress_in_place_portable(cv, data.data() + at, 64, 0, flags);
    flags = 0;
    at += 64;
  }
  std::uint8_t block[64] = {};
  const std::size_t last = data.size() - at;
  if (last != 0) std::memcpy(block, data.data() + at, last);
  blake3_compress_in_place_portable(cv, block, static_cast<std::uint8_t>(last), 0, flags | kChunkEnd | kRoot);
  Blake3Digest out;
  for (int i = 0; i < 8; ++i) base::store_u32_le(out.data() + 4 * i, cv[i]);
  return out;
}

}  // namespace

Blake3Digest blake3(base::ByteView data) {
  if (data.size() <= kChunkLen) return blake3_one_chunk(data);
  return Blake3().update(data).finalize();
}

Blake3Digest blake3_one_block(base::ByteView data) {
  base::ensure(data.size() <= 64, "blake3_one_block: more than one block");
  std::uint8_t block[64] = {};
  if (!data.empty()) std::memcpy(block, data.data(), data.size());
  std::uint32_t cv[8];
  std::memcpy(cv, kIv, sizeof cv);
  blake3_compress_in_place_portable(cv, block, static_cast<std::uint8_t>(data.size()), 0,
                           kChunkStart | kChunkEnd | kRoot);
  Blake3Digest out;
  for (int i = 0; i < 8; ++i) base::store_u32_le(out.data() + 4 * i, cv[i]);
  return out;
}

Blake3Digest blake3_keyed(std::span<const std::uint8_t, blake3_key_size> key,
                          base::ByteView data) {
  return Blake3::keyed(key).update(data).finalize();
}

base::Secret<32> blake3_derive_key(std::string_view context, base::ByteView material) {
  base::Secret<32> key;
  Blake3::derive_key(context).update(material).finalize(key.span());
  return key;
}

}  // namespace primitives
