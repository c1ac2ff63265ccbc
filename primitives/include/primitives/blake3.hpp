#pragma once
// BLAKE3: plain hash, keyed hash, key derivation with a run-time context string, and
// extendable output through the incremental hasher.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace primitives {

inline constexpr std::size_t blake3_out_size = 32;
inline constexpr std::size_t blake3_key_size = 32;
using Blake3Digest = std::array<std::uint8_t, blake3_out_size>;

// The plain hash. Inputs of a few MiB and more are hashed on several threads
// (primitives/blake3_tree.hpp).
Blake3Digest blake3(base::ByteView data);
// The plain hashes of several inputs, out[i] = blake3(inputs[i]). Inputs of one
// length, of two to sixteen chunks (1025 to 16384 bytes), are hashed side by side,
// several trees at once: far faster per input than one at a time. So are inputs
// of at most one chunk (1024 bytes), whatever their lengths.
void blake3_many(std::span<const base::ByteView> inputs, std::span<Blake3Digest> out);
Blake3Digest blake3_keyed(std::span<const std::uint8_t, blake3_key_size> key,
                          base::ByteView data);
// The plain hash of at most 64 bytes in a single compression, without the
// incremental hasher: the same digest as blake3(), for hot loops over small inputs.
// Longer input is a broken invariant.
Blake3Digest blake3_one_block(base::ByteView data);
// The plain hash of the 32 bytes at `data`, its digest as eight little-endian words
// (word i is digest bytes 4i to 4i + 3). For chains that feed each digest into the
// next input: words in and out keep every load the size of the store before it.
std::array<std::uint32_t, 8> blake3_32_words(const std::uint8_t* data);
// The 32-byte key derived from `material` under `context` (any bytes, given at run time).
base::Secret<32> blake3_derive_key(std::string_view context, base::ByteView material);

// A derivation context worked out once: keys derived under it are those of
// blake3_derive_key(text, material), without hashing the context text each time.
class Blake3DeriveContext {
 public:
  explicit Blake3DeriveContext(std::string_view context);
  const std::string& text() const { return text_; }

 private:
  friend base::Secret<32> blake3_derive_key(const Blake3DeriveContext& context, base::ByteView material);
  std::string text_;
  // The context key as words, when the text is at most one chunk.
  std::array<std::uint32_t, 8> words_{};
  bool short_ = false;
};
base::Secret<32> blake3_derive_key(const Blake3DeriveContext& context, base::ByteView material);

// The incremental hasher. Its state (which may hold key material) is wiped when it dies.
class Blake3 {
 public:
  Blake3();  // plain hash
  static Blake3 keyed(std::span<const std::uint8_t, blake3_key_size> key);
  static Blake3 derive_key(std::string_view context);

  Blake3(const Blake3& other);
  Blake3& operator=(const Blake3& other);
  ~Blake3();

  Blake3& update(base::ByteView data);
  Blake3Digest finalize() const;
  // Extendable output: out.size() bytes starting at byte `offset` of the output stream.
  // The hasher stays usable; more input may follow.
  void finalize(std::span<std::uint8_t> out, std::uint64_t offset = 0) const;

 private:
  struct Tag {};
  explicit Blake3(Tag) {}
  // Holds the C library's blake3_hasher (size checked where it is used).
  alignas(8) std::array<std::uint8_t, 1912> state_;
};

}  // namespace primitives
