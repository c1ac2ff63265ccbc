/*
 * Finds a contact's position by id; the first match wins, and no match or an empty span gives
 * nullopt.
 */
#include "qorvat/types/contact_lookup.hpp"

namespace qorvat::types {

std::optional<std::size_t> contact_index_by_id(std::span<const Contact> contacts, const Id32& id) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].id == id) return i;
  }
  return std::nullopt;
}

}  // namespace qorvat::types
