/*
 * Derives a log's sealing key and its tag from one seed with BLAKE3, and seals bytes under that
 * key.
 */
#include "qorvat/diagnostics/log_seal.hpp"

#include "primitives/blake3.hpp"

namespace qorvat::diagnostics {
namespace {

// Fixed on every device: the product word, the purpose and a version.
constexpr std::string_view kLogKeyContext = "qorvat diag log key v0";
constexpr std::string_view kLogTagContext = "qorvat diag log tag v1";

}  // namespace

base::Secret<32> log_key(LogSeed seed) {
  primitives::Blake3 h;
  h.update(seed).update(base::as_bytes(kLogKeyContext));
  auto digest = h.finalize();
  base::Secret<32> key{std::span<const std::uint8_t, 32>(digest)};
  // The digest is the key in plain form, so it is wiped once the Secret holds the bytes.
  base::wipe(digest);
  return key;
}

std::array<std::uint8_t, 32> log_tag(LogSeed seed) {
  primitives::Blake3 h;
  // Context first, then seed, the reverse of log_key; reordering either would change its output
  // for every seed.
  h.update(base::as_bytes(kLogTagContext)).update(seed);
  return h.finalize();
}

std::expected<base::Bytes, std::string> seal_log_bytes(const base::Secret<32>& key,
                                                       base::ByteView plaintext) {
  return primitives::seal_box(key.span(), plaintext);
}

}  // namespace qorvat::diagnostics
