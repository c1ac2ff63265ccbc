// The one rule that folds a phonebook entry (a device's address, from the
// peer store or the seed registry) into the contacts.

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/protocol/address_hunt.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::SocketAddr;

bool adopt_key_listed(std::span<const AdoptKey> keys, const AdoptKey& key) { return std::ranges::find(keys, key) != keys.end(); }

// A friend's device we may take an address for: its primary key, a member of
// its fleet, or any device a registry lookup checked against that fleet.
bool vouched_friend_device(const types::Contact& c, const AdoptKey& device, EntrySource source) {
  if (source == EntrySource::registry) return true;
  return (c.pubkey && *c.pubkey == device) || adopt_key_listed(c.fleet_members, device);
}

// The index found the contact by the entry's identity (a friend) or device (a sibling).
bool entry_matches(const types::Contact& c, const network::PhonebookEntry& e, EntrySource source) {
  if (c.sibling) return true;
  return c.identity_hash == e.identity && vouched_friend_device(c, e.device, source);
}

// Stores the entry's addresses in the device's entry; whether either changed.
bool store_addresses(types::ContactDevice& d, const SocketAddr& addr, const std::optional<SocketAddr>& lan) {
  if (d.public_addr != addr) {
    d.public_addr = addr;
    if (lan) d.lan_addr = lan;
    return true;
  }
  if (!lan) return false;
  const bool changed = d.lan_addr != lan;
  d.lan_addr = lan;
  return changed;
}

std::string adopt_hex4(const AdoptKey& key) { return base::to_hex(base::ByteView(key).first(4)); }

}  // namespace

AdoptionIndex::AdoptionIndex(std::span<const types::Contact> contacts) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    if (!c.sibling) {
      friends_[c.identity_hash].push_back(i);
      continue;
    }
    for (const AdoptKey& key : sync::contact_device_keys(c)) {
      std::vector<std::size_t>& at = siblings_[key];
      if (at.empty() || at.back() != i) at.push_back(i);
    }
  }
  for (const AdoptKey& key : adoption_exclusions(contacts)) excluded_.insert(key);
}

std::vector<std::size_t> AdoptionIndex::candidates(const network::PhonebookEntry& entry) const {
  std::vector<std::size_t> out;
  if (auto it = friends_.find(entry.identity); it != friends_.end()) out = it->second;
  if (auto it = siblings_.find(entry.device); it != siblings_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
    std::ranges::sort(out);
  }
  return out;
}

std::uint32_t adopt_phonebook_entries(std::vector<types::Contact>& contacts, const AdoptionIndex& index,
                                      const network::PhonebookEntry& entry, EntrySource source, bool pathless_only) {
  if (entry.address.is_unspecified() || index.excluded(entry.device)) return 0;
  std::optional<SocketAddr> lan = entry.lan;
  if (lan && lan->is_unspecified()) lan.reset();
  std::uint32_t count = 0;
  for (const std::size_t at : index.candidates(entry)) {
    if (at >= contacts.size()) continue;
    types::Contact& c = contacts[at];
    if (!entry_matches(c, entry, source)) continue;
    if (pathless_only && sync::has_validated_path(c)) continue;
    if (!store_addresses(types::contact_device_entry(c, entry.device), entry.address, lan)) continue;
    if (c.pubkey && *c.pubkey == entry.device) {
      c.ip = entry.address;
      c.traverse_cycles = 0;
    }
    logging::info("PHONEBOOK: adopted {} \u2192 contact {}{} (dev {}, lan {})",
                  {LogValue::of_addr(entry.address.to_log()), LogValue::of_text(adopt_hex4(c.identity_hash)),
                   LogValue::of_text(c.sibling ? " (sib row)" : ""), LogValue::of_text(adopt_hex4(entry.device)),
                   LogValue::of_text(lan ? lan->to_text() : std::string("-"))});
    ++count;
  }
  return count;
}

std::vector<AdoptKey> adoption_exclusions(std::span<const types::Contact> contacts) {
  std::vector<AdoptKey> keys;
  for (const types::Contact& c : contacts) {
    if (c.sibling && c.locked_out && c.pubkey) keys.push_back(*c.pubkey);
  }
  return keys;
}

}  // namespace qorvat::app
