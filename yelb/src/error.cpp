/*
 * Prefixes an error's text with a label for its kind and packs the vault counters into a fixed
 * 56-byte record.
 */
#include "yelb/error.hpp"

#include "base/bytes.hpp"
#include "yelb/request.hpp"

namespace yelb {

std::string yelb_error_fmt(const YelbError& e) {
  switch (e.kind) {
    case YelbError::Kind::Io: return "IO: " + e.text;
    case YelbError::Kind::Crypto: return "Crypto: " + e.text;
    case YelbError::Kind::Parse: return "Parse: " + e.text;
    case YelbError::Kind::Vault: return "Vault: " + e.text;
    case YelbError::Kind::InUse: return "In use: " + e.text;
  }
  return e.text;
}

std::array<std::uint8_t, 56> VaultStats::to_bytes() const {
  std::array<std::uint8_t, 56> out{};
  // The order here is the byte layout: field i starts at 8 * i, so live (index 4) fills bytes 32
  // to 39.
  const std::uint64_t fields[7] = {gen, tract_len, plow, reap, live, live_total, block_size};
  for (int i = 0; i < 7; ++i) base::store_u64_be(out.data() + 8 * i, fields[i]);
  return out;
}

}  // namespace yelb
