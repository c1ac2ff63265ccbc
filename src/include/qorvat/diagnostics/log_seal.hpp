#pragma once
// Sealing the log for a diagnostics upload: a key and a tag derived from one
// 32-byte seed, and the log encrypted under that key before it leaves the device.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/seal_box.hpp"

namespace qorvat::diagnostics {

using primitives::kSealOverhead;

using LogSeed = std::span<const std::uint8_t, 32>;

// BLAKE3 of the seed followed by the log-key context.
base::Secret<32> log_key(LogSeed seed);
// BLAKE3 of the tag context followed by the seed: names the upload.
std::array<std::uint8_t, 32> log_tag(LogSeed seed);

// `plaintext` in a sealed box under `key` (primitives/seal_box.hpp): a fresh
// 24-byte random nonce, the XChaCha20-Poly1305 ciphertext, its 16-byte tag.
std::expected<base::Bytes, std::string> seal_log_bytes(const base::Secret<32>& key,
                                                       base::ByteView plaintext);

}  // namespace qorvat::diagnostics
