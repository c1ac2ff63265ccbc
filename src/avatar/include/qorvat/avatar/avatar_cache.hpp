#pragma once
// Avatars in the vault: the own copy (an unsigned avatar document sealed under the
// avatar key of the identity seed), a newer copy taken over from the wall, and a
// contact's copy, which is the avatar document as a peer or the wall gave it, or
// the AV1 frame a scoped slot held kept beside the content slot it came from.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::avatar {

using Key32 = std::span<const std::uint8_t, 32>;
using Pin64 = std::span<const std::uint8_t, 64>;

// seal_avatar_payload under the avatar key of the seed.
std::expected<base::Bytes, std::string> seal_avatar_wrapper(base::ByteView payload, Seed32 seed);
// The payload of a seal made under the avatar key of the seed, or the opener's text.
std::expected<base::Bytes, std::string> open_avatar_with_seed(base::ByteView seal, Seed32 seed);

// The compressed Ed25519 public key of a 32-byte seed.
std::array<std::uint8_t, 32> public_key_of_seed(Seed32 seed);

// The vault entry "avatar" of a seed (the own identity seed, or a contact's
// storage seed).
yelb::EntryKey avatar_entry(Seed32 seed);

// Why the own copy was not cached: the document did not build (its text), or the
// vault refused (its error).
struct CacheError {
  std::string text;
  std::optional<yelb::YelbError> vault;
};

// Seals the AV1 frame under the avatar key of the seed into an unsigned avatar
// document created now and stores it as the seed's "avatar"; logs "Avatar: Cached
// locally in vault" on success.
std::expected<void, CacheError> cache_avatar_in_vault(base::ByteView av1, Seed32 seed, yelb::DeviceVault& vault,
                                                      base::Clock& clock = base::system_clock());

struct ServerCacheResult {
  bool cached = false;
  std::optional<std::string> name;
};
// A wall copy opened under `key` and cached as the own copy (sealed afresh under
// the own seed, created now). Not cached when its pixels do not open or the vault
// refuses; the name is given whenever it opens.
ServerCacheResult cache_server_avatar(base::ByteView document, Seed32 own_seed, Key32 key, yelb::DeviceVault& vault,
                                      base::Clock& clock = base::system_clock());

// A contact's picture as a scoped slot gave it, with the content slot it was read
// from, so that a later fetch can tell whether the friend has published another.
struct ScopedAvatarCopy {
  std::array<std::uint8_t, 32> content_slot{};
  base::Bytes av1;
};
// A Qxd document of section "scoped_avatar": `slot` (the content slot id) and
// `av1` (the frame, wrapped with encoding 'a').
base::Bytes encode_scoped_avatar_copy(const ScopedAvatarCopy& copy);
// The copy when `bytes` are such a document; nothing for anything else.
std::optional<ScopedAvatarCopy> read_scoped_avatar_copy(base::ByteView bytes);

// A contact's picture from cached or fetched bytes: a scoped copy or a bare AV1
// frame when it decodes to a square; otherwise, with a pin that is not all zero,
// the avatar document opened under the pin's first half, whose name (or nothing)
// then replaces what `name_slot` held.
std::optional<Avatar> load_contact_avatar(Pin64 pin, std::optional<std::string>& name_slot, base::ByteView bytes,
                                          Av1Decoder& decoder = avatar_av1_decoder());

// Whether the pin is 64 zero bytes (no avatar published).
bool pin_is_zero(Pin64 pin);

}  // namespace qorvat::avatar
