#pragma once
// The stored record of a contact: the body of a schema-bound section
// "contact_state" (no header, no name) under the vault entry "state" of the
// contact's identity key. The writer rewrites the whole record; the reader lays
// a stored record over a contact built with its defaults and identity, falling
// back silently on every field it cannot use.

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/types/contact.hpp"
#include "qxd/schema.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::types {

qxd::SectionSchema contact_state_schema();

// The encoded body; schema errors are Parse errors with the schema error's text.
std::expected<base::Bytes, yelb::YelbError> encode_contact_state(const Contact& contact);
// Encodes the record and stores it under entry_key("state", identity key).
std::expected<void, yelb::YelbError> store_contact_state(const Contact& contact, yelb::DeviceVault& vault);
// "Contact state parse: {}" when the body does not parse; the contact is then untouched.
// Never reads "pubkey" or "sibling": the caller presets them.
std::expected<void, std::string> decode_contact_state(Contact& contact, base::ByteView stored);

}  // namespace qorvat::types
