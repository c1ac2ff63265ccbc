#pragma once
// Named lists: the contact, sibling, molecule and bond-offer lists, each one
// vault value under its name (qualified by the identity seed), written whole.
// The contact and sibling lists are stored as a bare schema-bound section, the
// molecule and bond-offer lists as a document with a creation time.
//
// The codecs are public on their own so that a caller can tell a list that does
// not parse from one that could not be read.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qxd/schema.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace yelb {

using ListId = std::array<std::uint8_t, 32>;

struct ContactListEntry {
  std::array<std::uint8_t, 64> signature{};     // `ge`
  std::array<std::uint8_t, 32> handle_proof{};  // `hP`
  std::array<std::uint8_t, 32> device_key{};    // `ke`
  friend bool operator==(const ContactListEntry&, const ContactListEntry&) = default;
};

namespace list_names {
inline constexpr std::string_view contacts = "contacts";
inline constexpr std::string_view siblings = "siblings";
inline constexpr std::string_view molecules = "molecules";
inline constexpr std::string_view bond_offers = "bond-offers";
}  // namespace list_names

qxd::SectionSchema contact_list_schema();
qxd::SectionSchema sibling_list_schema();
// Shared by the molecule and bond-offer lists.
qxd::SectionSchema molecule_list_schema();

// The section with one more entry field, after the field's definition and every
// value's constraint are checked.
std::expected<qxd::TypedSection, qxd::QxdSchemaError> write_list_rows(qxd::TypedSection section,
                                                                      std::string_view field,
                                                                      std::vector<qxd::QxdType> values);

// Stored forms. Encoding errors are Parse errors with the schema error's text.
std::expected<base::Bytes, YelbError> encode_contact_list(const std::vector<ContactListEntry>& entries);
std::expected<base::Bytes, YelbError> encode_sibling_list(const std::vector<ListId>& keys);
std::expected<base::Bytes, YelbError> encode_molecule_list(const std::vector<ListId>& ids,
                                                           base::Clock& clock = base::system_clock());
// "Contact list parse: {}" / "Sibling list parse: {}" (Parse). A field the schema
// does not allow fails; an incomplete entry is skipped.
std::expected<std::vector<ContactListEntry>, YelbError> decode_contact_list(base::ByteView stored);
std::expected<std::vector<ListId>, YelbError> decode_sibling_list(base::ByteView stored);

// Vault access: the key is the list name qualified by the identity seed; calling
// these before the identity is bound is a broken invariant.
std::expected<void, YelbError> save_contact_list(DeviceVault& vault, const std::vector<ContactListEntry>& entries);
std::expected<void, YelbError> save_sibling_list(DeviceVault& vault, const std::vector<ListId>& keys);
// Documents created now by `clock`.
std::expected<void, YelbError> save_molecule_list(DeviceVault& vault, const std::vector<ListId>& ids,
                                                  base::Clock& clock = base::system_clock());
std::expected<void, YelbError> save_bond_offer_list(DeviceVault& vault, const std::vector<ListId>& ids,
                                                    base::Clock& clock = base::system_clock());
// Empty when nothing is stored; storage errors pass unchanged.
std::expected<std::vector<ContactListEntry>, YelbError> load_contact_list(DeviceVault& vault);
std::expected<std::vector<ListId>, YelbError> load_sibling_list(DeviceVault& vault);
// The group ids of the molecule and bond-offer lists: every `group` value that is
// a 32-byte hash of kind hb, in field order, others skipped. A document that
// fails its verified read is Parse "group list failed verified read: {}" /
// "offer list failed verified read: {}".
std::expected<std::vector<ListId>, YelbError> load_molecule_list(DeviceVault& vault);
std::expected<std::vector<ListId>, YelbError> load_bond_offer_list(DeviceVault& vault);

// The entry key of a list (or any record qualified by the identity seed).
EntryKey identity_list_key(const DeviceVault& vault, std::string_view name);

}  // namespace yelb
