#pragma once
// What both ends of a chat message derive from the sender's lane: the salt
// table, the message key, the nonce, the message hash, and the short
// fingerprints the log shows. Both get the same values only from the same lane
// window (newest key and the twelve newest keys) and the same ident bytes.

#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::crypto {

using types::Id32;
using types::Key32;

inline constexpr std::size_t kSaltBlocks = 960;
inline constexpr std::size_t kSaltTableBytes = kSaltBlocks * 32;  // 30,720
// Window keys 500 to 511.
inline constexpr std::size_t kSaltKeys = 12;

// Window key 511.
std::span<const std::uint8_t, 32> newest_key(const types::Lane& lane);

// hardened_hash of BLAKE3("QORVAT_SALT_v", the byte 1, ident, the twelve newest keys).
Key32 salt_seed(const types::Lane& lane, base::ByteView ident);

// 960 blocks of 32 bytes: block 0 is seed XOR the newest key, block k the
// BLAKE3 of block k-1; then three passes replace each block j from 1 up by the
// BLAKE3 of block j-1 and block (the first four bytes of block j, little-endian,
// mod j), reading blocks as they stand.
base::SecretBytes salt_table(const types::Lane& lane, std::span<const std::uint8_t, 32> seed);

// derive_key("qorvat.chain.xchacha.v1", the newest key).
Key32 message_key(const types::Lane& lane);

// The first 24 bytes of BLAKE3 over the time, 8 bytes little-endian.
std::array<std::uint8_t, 24> message_nonce(std::int64_t orven_time);

// XChaCha20 from block 0, then the salt table byte (i mod 30,720) on byte i.
// The same call encrypts and decrypts; the stream state is wiped.
void braid_xor(std::span<std::uint8_t> data, const Key32& key, std::int64_t orven_time,
               std::span<const std::uint8_t> table);

// BLAKE3 of "QORVAT_MSG_HP_v", the byte 2, prev, plaintext_hash and the time.
Id32 message_hash(const Id32& prev, const Id32& plaintext_hash, std::int64_t orven_time);

// The first four bytes as eight lower-case hex digits.
std::string fingerprint(base::ByteView bytes);
// The fingerprint of the BLAKE3 of the bytes (keys and seeds are not shown).
std::string hashed_fingerprint(base::ByteView bytes);

}  // namespace qorvat::crypto
