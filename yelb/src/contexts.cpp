/*
 * Builds the context strings and the keys derived from them with BLAKE3's key derivation mode. A
 * context is the app name followed directly by a tail, so a change to either text gives other
 * keys, and what was stored under the old ones is no longer found or opened.
 */
#include "yelb/contexts.hpp"

#include <array>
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

EntryKey derive_entry_key(const primitives::Blake3DeriveContext& context, base::ByteView material) {
  const auto key = primitives::blake3_derive_key(context, material);
  EntryKey out;
  std::memcpy(out.data(), key.data(), out.size());
  return out;
}

base::Secret<32> install_bound_key(std::string_view tail, base::ByteView machine_material,
                                   const base::Secret<32>& install_secret) {
  base::Secret<32> out;
  // The secret goes last and has a fixed 32 bytes, so the two inputs need no separator or length
  // between them.
  primitives::Blake3::derive_key(context_text(kAppName, tail))
      .update(machine_material)
      .update(install_secret.span())
      .finalize(out.span());
  return out;
}

EntryKey record_entry_key(std::string_view name, std::span<const std::uint8_t, 32> qualifier) {
  // Built once, at the first call, and shared by later ones; it uses kAppName, not the app name of
  // a vault handle.
  static const primitives::Blake3DeriveContext context(context_text(kAppName, kIdentityEntryTail));
  // Usual names fit a stack buffer, wiped after use like the heap one.
  constexpr std::size_t kOnStack = 256;
  const std::size_t n = name.size() + qualifier.size();
  // The qualifier takes 32 bytes, so names up to 224 bytes use the stack buffer and one of 225
  // goes to the heap.
  if (n > kOnStack) {
    base::SecretBytes material(n);
    std::memcpy(material.data(), name.data(), name.size());
    std::memcpy(material.data() + name.size(), qualifier.data(), qualifier.size());
    return derive_entry_key(context, material);
  }
  std::array<std::uint8_t, kOnStack> material;
  std::memcpy(material.data(), name.data(), name.size());
  std::memcpy(material.data() + name.size(), qualifier.data(), qualifier.size());
  const EntryKey key = derive_entry_key(context, base::ByteView(material.data(), n));
  base::wipe(material.data(), n);
  return key;
}

}  // namespace yelb
