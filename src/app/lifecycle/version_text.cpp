#include "qorvat/app/lifecycle/version_text.hpp"

#include <cstdint>

#include "qorvat/text/number_format.hpp"

namespace qorvat::app {

std::string shown_version(const network::UpdateVersion& v) {
  // A number past 32 bits is no version this program wrote: cutting it would
  // show another version, so the whole version reads as it came.
  if (v.major > UINT32_MAX || v.minor > UINT32_MAX || v.patch > UINT32_MAX) return network::version_text(v);
  std::string out;
  const auto part = [](std::uint64_t n) { return text::format_u32_in_base(static_cast<std::uint32_t>(n)); };
  if (v.major != 0) out = part(v.major) + ".";
  out += part(v.minor);
  if (v.patch != 0) out += "." + part(v.patch);
  return out;
}

}  // namespace qorvat::app
