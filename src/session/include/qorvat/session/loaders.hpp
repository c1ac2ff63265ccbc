#pragma once
// The loaders a resume runs, in this order: contacts, the chains of their
// friendships, the own avatar. None of them fails as a whole: each logs what it
// could not read and returns the rest.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::session {

// Every row of the contact list with its stored record laid over it; a row without
// a record becomes a new contact made from the row alone. A contact whose record
// cannot be read or decoded is left out; an unreadable list gives no contacts.
// New and preset contacts are stamped added = roster_updated = now.
std::vector<types::Contact> load_contacts(yelb::DeviceVault& vault, base::Clock& clock = base::system_clock());

// (id, chains) for every id whose chains load, in the order given.
types::FriendshipList load_friendships(std::span<const types::Id32> ids, yelb::DeviceVault& vault,
                                       base::Clock& clock = base::system_clock());

// The own avatar under entry "avatar" of the handle seed. A stored copy that is
// not a valid avatar is deleted so the next start does not trip over it again;
// one that could not be decoded for the decoder's own reasons is kept.
std::optional<avatar::Avatar> load_local_avatar(std::span<const std::uint8_t, 32> handle_seed, yelb::DeviceVault& vault,
                                            avatar::Av1Decoder& decoder = avatar::system_av1_decoder());

}  // namespace qorvat::session
