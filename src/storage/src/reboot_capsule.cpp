/*
 * Seals a set of session secrets into one encrypted entry and opens it again. The key comes from a
 * fingerprint and an install secret, so opening needs the same two inputs as sealing. Sealing
 * writes one format, while opening picks the cipher from the magic and accepts two. Plaintext
 * buffers are wiped once they have been used.
 */
#include "qorvat/storage/reboot_capsule.hpp"

#include <algorithm>
#include <array>

#include "base/wipe_whole.hpp"
#include "primitives/aead.hpp"
#include "primitives/random.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::storage {
namespace {

constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kRootsSize = pemv::kSessionFileSize;
constexpr std::size_t kShortest = 20;

bool has_magic(base::ByteView entry, std::string_view magic) {
  // The size check comes first so that a short entry is not read past its end.
  return entry.size() >= kMagicSize && std::equal(magic.begin(), magic.end(), entry.begin(),
                                                  [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

base::Secret<32> reboot_capsule_key(base::ByteView fingerprint, const base::Secret<32>& install_secret) {
  return yelb::install_bound_key(yelb::kRebootCapsuleTail, fingerprint, install_secret);
}

// The entry is magic, nonce, then ciphertext with its tag; open_reboot_capsule slices it in that
// order.
base::Bytes seal_reboot_capsule(const base::Secret<32>& key, const pemv::SessionSecret& roots) {
  constexpr auto aead = primitives::Aead::xchacha20_poly1305;
  std::array<std::uint8_t, kRootsSize> plain{};
  for (std::size_t i = 0; i < roots.parts.size(); ++i) {
    std::copy_n(roots.parts[i].span().begin(), 32, plain.begin() + static_cast<std::ptrdiff_t>(32 * i));
  }
  // Drawn fresh for each seal, since equal inputs give the same key and a repeated nonce under one
  // key would break the encryption.
  std::array<std::uint8_t, primitives::aead_nonce_size(aead)> nonce{};
  primitives::random_bytes(nonce);
  auto sealed = primitives::aead_seal(aead, key.span(), nonce, plain);
  base::wipe(std::span<std::uint8_t>(plain));
  base::Bytes out(kRebootCapsuleMagicV2.begin(), kRebootCapsuleMagicV2.end());
  out.insert(out.end(), nonce.begin(), nonce.end());
  out.insert(out.end(), sealed->begin(), sealed->end());  // a fixed-size seal cannot fail
  return out;
}

std::optional<pemv::SessionSecret> open_reboot_capsule(const base::Secret<32>& key, base::ByteView entry) {
  if (entry.size() < kShortest) return std::nullopt;
  primitives::Aead aead{};
  // The newer format needs 8 + 24 = 32 bytes, or the nonce slice below would run past the entry.
  if (has_magic(entry, kRebootCapsuleMagicV2) && entry.size() >= kMagicSize + 24) {
    aead = primitives::Aead::xchacha20_poly1305;
  } else if (has_magic(entry, kRebootCapsuleMagicV1)) {
    aead = primitives::Aead::chacha20_poly1305;
  } else {
    return std::nullopt;
  }
  const std::size_t nonce_size = primitives::aead_nonce_size(aead);
  auto plain = primitives::aead_open(aead, key.span(), entry.subspan(kMagicSize, nonce_size),
                                     entry.subspan(kMagicSize + nonce_size));
  if (!plain) return std::nullopt;
  std::optional<pemv::SessionSecret> roots;
  // A plaintext of another size yields no roots but still reaches the wipe below.
  if (plain->size() == kRootsSize) {
    roots.emplace();
    for (std::size_t i = 0; i < roots->parts.size(); ++i) {
      std::copy_n(plain->begin() + static_cast<std::ptrdiff_t>(32 * i), 32, roots->parts[i].span().begin());
    }
  }
  base::wipe_whole(*plain);
  return roots;
}

}  // namespace qorvat::storage
