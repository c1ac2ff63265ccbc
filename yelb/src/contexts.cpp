#include "yelb/contexts.hpp"

#include <cstring>

#include "base/secret.hpp"
#include "primitives/blake3.hpp"

namespace yelb {

std::string context_text(std::string_view app, std::string_view tail) {
  std::string out;
  out.reserve(app.size() + tail.size());
  out.append(app);
  out.append(tail);
  return out;
}

EntryKey derive_entry_key(std::string_view context, base::ByteView material) {
  const auto key = primitives::blake3_derive_key(context, material);
  EntryKey out;
  std::memcpy(out.data(), key.data(), out.size());
  return out;
}

EntryKey record_entry_key(std::string_view name, std::span<const std::uint8_t, 32> qualifier) {
  base::SecretBytes material(name.size() + qualifier.size());
  std::memcpy(material.data(), name.data(), name.size());
  std::memcpy(material.data() + name.size(), qualifier.data(), qualifier.size());
  return derive_entry_key(context_text(kAppName, kIdentityEntryTail), material);
}

}  // namespace yelb
