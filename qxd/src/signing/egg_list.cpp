/*
 * Converts between a list of eggs and its byte form: a count byte, then scheme, little-endian
 * length and signature for each egg.
 */
#include "qxd/egg_list.hpp"

#include "signing/egg_walk.hpp"

namespace qxd {

// An empty span encodes to a single zero byte, which parse_egg_list refuses.
base::Bytes encode_egg_list(std::span<const Egg> eggs) {
  base::ByteWriter w;
  w.u8(static_cast<std::uint8_t>(eggs.size()));
  for (const Egg& e : eggs) {
    w.u8(e.scheme).u32_le(static_cast<std::uint32_t>(e.signature.size())).bytes(e.signature);
  }
  return w.take();
}

std::expected<EggList, std::string> parse_egg_list(base::ByteView bytes) {
  EggList eggs;
  // Reads bytes[0] before the walk has checked for empty input.
  if (!bytes.empty()) eggs.reserve(bytes[0]);
  auto ok = detail::walk_egg_list(bytes, [&](std::uint8_t scheme, base::ByteView signature) {
    eggs.push_back({scheme, base::Bytes(signature.begin(), signature.end())});
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return eggs;
}

}  // namespace qxd
