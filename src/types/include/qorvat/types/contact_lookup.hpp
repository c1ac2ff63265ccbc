#pragma once
// Finding a contact in a list by its stored id.

#include <cstddef>
#include <optional>
#include <span>

#include "qorvat/types/contact.hpp"

namespace qorvat::types {

// The index of the first contact whose stored id is `id`.
std::optional<std::size_t> contact_index_by_id(std::span<const Contact> contacts, const Id32& id);

}  // namespace qorvat::types
