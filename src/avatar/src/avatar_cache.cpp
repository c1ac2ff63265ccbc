/*
 * Moves avatar pictures between their stored forms. An own picture is AV1 sealed under a key
 * derived from a seed, wrapped in an "image" document and kept in the vault under an entry key
 * made from the same seed. A server document is sealed under a different key, so it is opened and
 * sealed again on its way into the vault. A contact's entry may instead be a scoped copy, which
 * pairs the AV1 with the content slot it came from, and the contact loader tries the possible
 * forms in turn.
 */
#include "qorvat/avatar/avatar_cache.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "yelb/error.hpp"

namespace qorvat::avatar {
namespace {

constexpr std::string_view kScopedSection = "scoped_avatar";
constexpr std::uint8_t kAv1Encoding = 'a';

qxd::SectionSchema scoped_copy_schema() {
  qxd::SectionSchema s;
  s.name = std::string(kScopedSection);
  s.fields.push_back(qxd::FieldSpec{"slot", qxd::TypeConstraint::Code::AnyHash, true, {}, {}});
  s.fields.push_back(qxd::FieldSpec{"av1", qxd::TypeConstraint::wrapped_data(kAv1Encoding), true, {}, {}});
  return s;
}

// The result points into `section`, which must outlive it. Null covers both a missing field and a
// field that has no values.
const qxd::QxdType* first_value(const qxd::TypedSection& section, std::string_view name) {
  const auto it = std::find_if(section.fields.begin(), section.fields.end(),
                               [&](const qxd::QxdField& f) { return f.name == name; });
  if (it == section.fields.end() || it->values.empty()) return nullptr;
  return &it->values.front();
}

}  // namespace

std::expected<base::Bytes, std::string> seal_avatar_wrapper(base::ByteView payload, Seed32 seed) {
  const auto key = avatar_key(seed);
  return seal_avatar_payload(payload, key);
}

std::expected<base::Bytes, std::string> open_avatar_with_seed(base::ByteView seal, Seed32 seed) {
  const auto key = avatar_key(seed);
  return storage::open_avatar_wrapper(seal, key);
}

std::array<std::uint8_t, 32> public_key_of_seed(Seed32 seed) {
  const auto pair = primitives::Ed25519KeyPair::from_seed(seed);
  std::array<std::uint8_t, 32> out{};
  std::copy_n(pair.public_key().begin(), 32, out.begin());
  return out;
}

yelb::EntryKey avatar_entry(Seed32 seed) { return storage::entry_key(storage::entry_names::avatar, seed); }

std::expected<void, CacheError> cache_avatar_in_vault(base::ByteView av1, Seed32 seed, yelb::DeviceVault& vault,
                                                      base::Clock& clock) {
  auto sealed = seal_avatar_wrapper(av1, seed);
  if (!sealed) return std::unexpected(CacheError{std::move(sealed.error()), std::nullopt});
  qxd::QxdBuilder b(clock);
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', std::move(*sealed))}});
  auto doc = b.build();
  if (!doc) return std::unexpected(CacheError{std::move(doc.error()), std::nullopt});
  // The vault is touched only after sealing and building have both succeeded, so those failures
  // leave the old entry as it was. Only a failure here fills the error's second member.
  auto stored = vault.put(avatar_entry(seed), *doc);
  if (!stored) return std::unexpected(CacheError{yelb::yelb_error_fmt(stored.error()), std::move(stored.error())});
  logging::log_record(logging::Level::info, "Avatar: Cached locally in vault", {});
  return {};
}

ServerCacheResult cache_server_avatar(base::ByteView document, Seed32 own_seed, Key32 key, yelb::DeviceVault& vault,
                                      base::Clock& clock) {
  // The name is opened before the pixels are looked at, so a document whose picture cannot be
  // opened still returns its name, with `cached` false.
  ServerCacheResult out{false, open_avatar_name(document, key)};
  auto sealed = avatar_pixels_field(document);
  if (!sealed) return out;
  auto av1 = storage::open_avatar_wrapper(*sealed, key);
  if (!av1) return out;
  out.cached = cache_avatar_in_vault(*av1, own_seed, vault, clock).has_value();
  base::wipe(*av1);
  return out;
}

base::Bytes encode_scoped_avatar_copy(const ScopedAvatarCopy& copy) {
  qxd::QxdBuilder b;
  b.add_section_fields(kScopedSection,
                       {{"slot", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(copy.content_slot.begin(),
                                                                                   copy.content_slot.end()))},
                        {"av1", qxd::QxdType::v(kAv1Encoding, copy.av1)}});
  // A section of two small values always builds.
  return b.build().value();
}

std::optional<ScopedAvatarCopy> read_scoped_avatar_copy(base::ByteView bytes) {
  auto section = qxd::read_typed_section(scoped_copy_schema(), bytes);
  if (!section) return std::nullopt;
  const qxd::QxdType* slot = first_value(*section, "slot");
  const qxd::QxdType* av1 = first_value(*section, "av1");
  if (slot == nullptr || av1 == nullptr) return std::nullopt;
  // The schema admits any hash kind for the slot. Asking for `hb` here narrows that to the kind
  // the encoder writes.
  auto id = qxd::bytes32_of(*slot, qxd::Kind::hb);
  const qxd::Wrapped* frame = av1->get_if<qxd::Wrapped>();
  if (!id || frame == nullptr) return std::nullopt;
  return ScopedAvatarCopy{*id, frame->bytes};
}

bool pin_is_zero(Pin64 pin) {
  return std::all_of(pin.begin(), pin.end(), [](std::uint8_t b) { return b == 0; });
}

// Forms that need no key are tried first: a scoped copy, then bare AV1. A scoped copy that fails
// to decode ends the search, because its bytes are not a sealed document.
std::optional<Avatar> load_contact_avatar(Pin64 pin, std::optional<std::string>& name_slot, base::ByteView bytes,
                                          Av1Decoder& decoder) {
  if (auto scoped = read_scoped_avatar_copy(bytes)) return decode_avatar_bytes(scoped->av1, decoder);
  if (auto bare = decode_avatar_bytes(bytes, decoder)) return bare;
  if (pin_is_zero(pin)) return std::nullopt;
  const Key32 key = pin.first<32>();
  // Set before the picture is opened, so the caller can receive a name together with an empty
  // result.
  name_slot = open_avatar_name(bytes, key);
  auto opened = open_avatar(bytes, key, decoder);
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

}  // namespace qorvat::avatar
