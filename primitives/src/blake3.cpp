#include "primitives/blake3.hpp"

#include <blake3.h>

#include <cstring>

namespace primitives {
namespace {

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

Blake3Digest blake3(base::ByteView data) { return Blake3().update(data).finalize(); }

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
