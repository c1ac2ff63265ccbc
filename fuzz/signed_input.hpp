#pragma once
// What the harnesses that sign share: fixed key pairs, a document with a key's
// empty signature slot (what a writer builds before it signs), and an input
// signed in the harness's name so the readers behind a signature check see it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"

namespace fuzz {

// The key pair whose seed is 32 bytes of `fill`.
inline primitives::Ed25519KeyPair fixed_key(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return primitives::Ed25519KeyPair::from_seed(seed);
}

// `bytes` signed by `key`; none when they are no document with its signature slot.
inline std::optional<base::Bytes> signed_as(base::ByteView bytes, const primitives::Ed25519KeyPair& key) {
  auto doc = qxd::sign_document_with_keys(base::Bytes(bytes.begin(), bytes.end()), key);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// A one-section frame as a peer writes it, with `key`'s empty signature slot.
inline base::Bytes unsigned_frame(const primitives::Ed25519KeyPair& key, std::string_view name,
                                  std::vector<std::pair<std::string, qxd::QxdType>> fields) {
  qxd::QxdBuilder fb = qxd::QxdBuilder::without_creation_time();
  fb.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(5)));
  fb.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.public_key().begin(), key.public_key().end())),
               qxd::egg_slots_for_mask(1));
  qxd::QxdSection s{std::string(name)};
  for (auto& [k, v] : fields) s.add_value(k, std::move(v));
  fb.add_section(std::move(s));
  return *fb.build();
}

// A seed of a harness that picks the parser by its first byte: `pick`, then
// the unsigned frame (the harness signs it).
inline base::Bytes picked_frame(std::uint8_t pick, const primitives::Ed25519KeyPair& key, std::string_view name,
                                std::vector<std::pair<std::string, qxd::QxdType>> fields) {
  base::Bytes out{pick};
  const base::Bytes doc = unsigned_frame(key, name, std::move(fields));
  out.insert(out.end(), doc.begin(), doc.end());
  return out;
}

}  // namespace fuzz
