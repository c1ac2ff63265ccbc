#include "qxd/egg_list.hpp"

#include <array>

namespace qxd {

base::Bytes encode_egg_list(std::span<const Egg> eggs) {
  base::ByteWriter w;
  w.u8(static_cast<std::uint8_t>(eggs.size()));
  for (const Egg& e : eggs) {
    w.u8(e.scheme).u32_le(static_cast<std::uint32_t>(e.signature.size())).bytes(e.signature);
  }
  return w.take();
}

std::expected<EggList, std::string> parse_egg_list(base::ByteView bytes) {
  if (bytes.empty()) return std::unexpected("egg list: empty");
  base::ByteReader r(bytes);
  const std::uint8_t count = *r.u8();
  if (count == 0) return std::unexpected("egg list: no eggs");
  EggList eggs;
  eggs.reserve(count);
  std::array<bool, 256> seen{};
  for (unsigned i = 0; i < count; ++i) {
    if (r.remaining() < 5) return std::unexpected("egg list: truncated egg");
    const std::uint8_t scheme = *r.u8();
    const std::uint32_t length = *r.u32_le();
    const auto signature = r.take(length);
    if (!signature) return std::unexpected("egg list: truncated signature");
    if (seen[scheme]) return std::unexpected("egg list: duplicate scheme");
    seen[scheme] = true;
    eggs.push_back({scheme, base::Bytes(signature->begin(), signature->end())});
  }
  if (!r.at_end()) return std::unexpected("egg list: trailing bytes");
  return eggs;
}

}  // namespace qxd
