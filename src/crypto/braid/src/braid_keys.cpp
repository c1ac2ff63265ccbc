/*
 * Turns a lane window into the values that encrypt one message and applies them. The seed from
 * salt_seed fills the table of salt_table, and braid_xor lays that table over the XChaCha20 stream
 * made from message_key and message_nonce. The window's length is checked before any pointer into
 * it is formed. Apart from the constant key context the functions share no state, so each result
 * depends on its arguments alone.
 */
#include "qorvat/crypto/braid/braid_keys.hpp"

#include <algorithm>
#include <string_view>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "primitives/chacha20.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::crypto {
namespace {

// The hex escape is one byte and ends the literal, so the tag is 14 bytes; the literal's closing
// zero is not part of the view and is not hashed.
constexpr std::string_view kSaltTag = "QORVAT_SALT_v\x01";
constexpr std::string_view kMsgHpTag = "QORVAT_MSG_HP_v\x02";
constexpr std::size_t kBlock = 32;
constexpr int kMixPasses = 3;

// Built on the first call and then shared. The language makes this initialisation happen once even
// when several threads arrive together.
const primitives::Blake3DeriveContext& key_context() {
  static const primitives::Blake3DeriveContext context("qorvat.chain.xchacha.v1");
  return context;
}

}  // namespace

std::span<const std::uint8_t, 32> newest_key(const types::Lane& lane) {
  // The span returned below points into the lane's own window, so it must not outlive the lane or
  // a change of the window's storage.
  base::ensure(lane.window.size() == types::kLaneWindowBytes, "lane window is not 512 keys");
  return std::span<const std::uint8_t, 32>(lane.window.data() + types::kLaneWindowBytes - kBlock, kBlock);
}

Key32 salt_seed(const types::Lane& lane, base::ByteView ident) {
  base::ensure(lane.window.size() == types::kLaneWindowBytes, "lane window is not 512 keys");
  // With 512 keys of 32 bytes the window is 16,384 bytes; less 384 this starts at byte 16,000, the
  // first of key 500.
  const base::ByteView salt_keys(lane.window.data() + types::kLaneWindowBytes - kSaltKeys * kBlock, kSaltKeys * kBlock);
  auto salt_hash = primitives::Blake3().update(base::as_bytes(kSaltTag)).update(ident).update(salt_keys).finalize();
  auto seed = hardened_hash(salt_hash);
  base::wipe(salt_hash);
  Key32 out(std::span<const std::uint8_t, 32>(seed.data(), 32));
  // Wiped only now, because `out` copies from it on the line before.
  base::wipe(seed);
  return out;
}

base::SecretBytes salt_table(const types::Lane& lane, std::span<const std::uint8_t, 32> seed) {
  base::SecretBytes table(kSaltTableBytes);
  std::uint8_t* t = table.data();
  const auto key = newest_key(lane);
  for (std::size_t i = 0; i < kBlock; ++i) t[i] = seed[i] ^ key[i];
  for (std::size_t k = 1; k < kSaltBlocks; ++k) {
    // Each block needs the one before it, so the fill runs strictly upwards. The digest comes as
    // eight words; storing them little-endian gives the standard BLAKE3 bytes on any host.
    const auto words = primitives::blake3_32_words(t + (k - 1) * kBlock);
    for (std::size_t w = 0; w < 8; ++w) base::store_u32_le(t + k * kBlock + 4 * w, words[w]);
  }
  std::uint8_t pair[2 * kBlock];
  for (int pass = 0; pass < kMixPasses; ++pass) {
    // Starting at 1 keeps the modulus below from being zero and leaves block 0 as it was filled.
    for (std::size_t j = 1; j < kSaltBlocks; ++j) {
      std::uint8_t* block = t + j * kBlock;
      // r is below j, so the block it names is block 0 or one already rewritten in this pass.
      // First bytes 07 01 00 00 read as 263; at j = 100 that gives r = 63. At j = 1, r is 0 and
      // block 0 enters the pair twice.
      const std::size_t r = base::load_u32_le(block) % j;
      std::copy_n(block - kBlock, kBlock, pair);
      std::copy_n(t + r * kBlock, kBlock, pair + kBlock);
      // The two inputs need not be neighbours in the table, hence the copy; together they are 64
      // bytes, exactly one BLAKE3 block.
      const auto digest = primitives::blake3_one_block(base::ByteView(pair, sizeof pair));
      std::copy_n(digest.data(), kBlock, block);
    }
  }
  base::wipe(pair, sizeof pair);
  return table;
}

Key32 message_key(const types::Lane& lane) { return primitives::blake3_derive_key(key_context(), newest_key(lane)); }

std::array<std::uint8_t, 24> message_nonce(std::int64_t orven_time) {
  std::uint8_t t[8];
  // The cast keeps the two's complement bits, so negative times work too: -7 is stored as F9
  // followed by seven FF bytes.
  base::store_u64_le(t, static_cast<std::uint64_t>(orven_time));
  std::array<std::uint8_t, 24> nonce;
  primitives::Blake3().update(t).finalize(nonce);
  return nonce;
}

void braid_xor(std::span<std::uint8_t> data, const Key32& key, std::int64_t orven_time,
               std::span<const std::uint8_t> table) {
  // The loop below indexes by the constant, not by the table's size, so a shorter table would be
  // read past its end.
  base::ensure(table.size() == kSaltTableBytes, "salt table is not 30,720 bytes");
  // The stream cipher's state lives inside the call and is wiped by it.
  primitives::xchacha20_xor(key.span(), message_nonce(orven_time), 0, data);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= table[i % kSaltTableBytes];
}

Id32 message_hash(const Id32& prev, const Id32& plaintext_hash, std::int64_t orven_time) {
  std::uint8_t t[8];
  base::store_u64_le(t, static_cast<std::uint64_t>(orven_time));
  // Every field has a fixed width (16 + 32 + 32 + 8 = 88 bytes), so the order alone fixes where
  // each begins.
  return primitives::Blake3().update(base::as_bytes(kMsgHpTag)).update(prev).update(plaintext_hash).update(t).finalize();
}

// Fewer than four bytes give fewer digits, and none give an empty string.
std::string fingerprint(base::ByteView bytes) { return base::to_hex(bytes.first(std::min<std::size_t>(4, bytes.size()))); }

std::string hashed_fingerprint(base::ByteView bytes) {
  const auto digest = primitives::blake3(bytes);
  return fingerprint(digest);
}

}  // namespace qorvat::crypto
