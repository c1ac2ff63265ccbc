/*
 * Turns the stored list of sibling device keys into contacts. Each one starts as a fresh contact
 * computed from its device key alone, and a stored record is laid over it only when it decodes
 * completely. A listed device therefore stays in the result even when its record is missing,
 * unreadable or broken; only a failed read of the list itself empties the result.
 */
#include "qorvat/session/sibling_loader.hpp"

#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/types/party.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::session {
namespace {

using logging::LogValue;

using logging::info;

}  // namespace

types::Contact fresh_sibling(const types::Id32& device_key, const types::Id32& identity_hash, std::int64_t now) {
  types::Contact c;
  c.sibling = true;
  c.pubkey = device_key;
  // Set before the fields below: the identity key and the seed are both taken from this id, not
  // from the device key.
  c.id = types::sibling_party_id(device_key);
  c.identity_key = c.id;
  c.identity_hash = identity_hash;
  c.seed = base::Secret<32>(primitives::blake3(c.id));
  c.added = now;
  c.roster_updated = now;
  return c;
}

std::vector<types::Contact> load_siblings_and_contact_states(yelb::DeviceVault& vault, const types::Id32& identity_hash,
                                                             base::Clock& clock) {
  std::vector<types::Contact> out;
  auto keys = yelb::load_sibling_list(vault);
  if (!keys) {
    info("Failed to load sibling list: {}", {LogValue::of_text(yelb::yelb_error_fmt(keys.error()))});
    return out;
  }
  // Read once, so all fresh siblings of one load carry the same time.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  out.reserve(keys->size());
  for (const auto& key : *keys) {
    types::Contact c = fresh_sibling(key, identity_hash, now);
    // The log names the device by its listed key, since the party id is only derived from it.
    const std::string device = base::to_hex(base::ByteView(key).first(4));
    auto stored = vault.get(storage::entry_key(storage::entry_names::state, c.id));
    // Unlike in load_contacts, a failed read does not skip the entry: the fresh contact is still
    // added below. An absent record gives the same result without a log line.
    if (!stored) {
      info("Failed to read sibling state for device {}: {}",
               {LogValue::of_text(device), LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    } else if (*stored) {
      // Decoded over a copy: a record that fails half-way leaves the fresh contact.
      types::Contact decoded = c;
      if (auto ok = types::decode_contact_state(decoded, **stored); ok) {
        c = std::move(decoded);
      } else {
        info("Failed to parse sibling state for device {}: {}",
                 {LogValue::of_text(device), LogValue::of_text(ok.error())});
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace qorvat::session
