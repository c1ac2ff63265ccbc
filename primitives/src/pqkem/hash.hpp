#pragma once
// The hash, XOF and stream functions the post-quantum KEMs build on, over
// OpenSSL. Algorithm handles are fetched once per process; a Shake object keeps
// its context so hot loops (FrodoKEM's matrix rows) only re-initialise it.

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace primitives::pqkem {

class Shake {
 public:
  enum class Width { k128, k256 };

  explicit Shake(Width width);
  ~Shake();
  Shake(const Shake&) = delete;
  Shake& operator=(const Shake&) = delete;

  // Starts a new message.
  Shake& reset();
  Shake& absorb(const void* data, std::size_t size);
  // Ends the message and writes `size` output bytes; call reset() before reuse.
  void squeeze(void* out, std::size_t size);

  // One-shot: out = SHAKE(in).
  void hash(void* out, std::size_t out_size, const void* in, std::size_t in_size) {
    reset().absorb(in, in_size).squeeze(out, out_size);
  }

 private:
  evp_md_ctx_st* ctx_;
  Width width_;
};

void shake256(void* out, std::size_t out_size, const void* in, std::size_t in_size);
void sha3_256(std::uint8_t out[32], const void* in, std::size_t in_size);
void sha512(std::uint8_t out[64], const void* in, std::size_t in_size);

// AES-256 in counter mode from an all-zero 16-byte counter block: the keystream.
void aes256ctr_stream(std::uint8_t* out, std::size_t size, const std::uint8_t key[32]);

}  // namespace primitives::pqkem
