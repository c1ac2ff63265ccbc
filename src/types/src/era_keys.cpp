#include "qorvat/types/era_keys.hpp"

#include <array>

#include "base/encoding.hpp"
#include "base/format.hpp"

namespace qorvat::types {

std::string describe(const EraEphemeral& e) {
  const std::array<std::uint8_t, 4> prior = {static_cast<std::uint8_t>(e.prior >> 24), static_cast<std::uint8_t>(e.prior >> 16),
                                             static_cast<std::uint8_t>(e.prior >> 8), static_cast<std::uint8_t>(e.prior)};
  return base::format("EraEphemeral(era#{} prior {} nonce {}\u2026 set {})", e.era, base::to_hex(prior),
                      base::to_hex(base::ByteView(e.nonce).first(4)), unsigned{e.set});
}

}  // namespace qorvat::types
