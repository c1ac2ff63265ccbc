#pragma once
// NIST's AES-256 CTR DRBG as the KAT generators use it (rng.c of the NIST submission
// kits): each fill() is one randombytes() call, followed by the state update. Install it
// with ScopedRandomSource to reproduce known-answer records.

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "primitives/random.hpp"

namespace primitives::testing {

class NistDrbg final : public RandomSource {
 public:
  explicit NistDrbg(std::span<const std::uint8_t, 48> entropy) {
    key_.fill(0);
    v_.fill(0);
    update(entropy.data());
  }

  void fill(std::span<std::uint8_t> out) override {
    while (!out.empty()) {
      increment();
      std::array<std::uint8_t, 16> block;
      encrypt(v_, block.data());
      const std::size_t n = std::min<std::size_t>(16, out.size());
      std::copy_n(block.begin(), n, out.begin());
      out = out.subspan(n);
    }
    update(nullptr);
  }

 private:
  void increment() {
    for (int j = 15; j >= 0; --j) {
      if (v_[j] == 0xff) {
        v_[j] = 0;
      } else {
        ++v_[j];
        break;
      }
    }
  }

  void encrypt(const std::array<std::uint8_t, 16>& in, std::uint8_t* out) const {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key_.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &len, in.data(), 16);
    EVP_CIPHER_CTX_free(ctx);
  }

  void update(const std::uint8_t* provided) {
    std::array<std::uint8_t, 48> temp;
    for (int i = 0; i < 3; ++i) {
      increment();
      encrypt(v_, temp.data() + 16 * i);
    }
    if (provided != nullptr) {
      for (int i = 0; i < 48; ++i) temp[i] ^= provided[i];
    }
    std::copy_n(temp.begin(), 32, key_.begin());
    std::copy_n(temp.begin() + 32, 16, v_.begin());
  }

  std::array<std::uint8_t, 32> key_;
  std::array<std::uint8_t, 16> v_;
};

}  // namespace primitives::testing
