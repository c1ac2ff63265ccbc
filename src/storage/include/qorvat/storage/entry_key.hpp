#pragma once
// Entry keys of the application's own records: one vault entry per record,
// addressed by derive_key("qorvat.storage.entry.v0", name followed by a 32-byte
// qualifier). The same name under two qualifiers, or one qualifier under two
// names, gives unrelated keys.

#include <span>
#include <string_view>

#include "base/secret.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage {

using yelb::EntryKey;
using Qualifier = std::span<const std::uint8_t, 32>;

EntryKey entry_key(std::string_view name, Qualifier qualifier);

// Entry names of the application storage and the qualifier each takes.
namespace entry_names {
inline constexpr std::string_view contacts = "contacts";      // identity seed
inline constexpr std::string_view siblings = "siblings";      // identity seed
inline constexpr std::string_view state = "state";            // the contact's party key
inline constexpr std::string_view settings = "settings";      // identity seed
inline constexpr std::string_view booted = "booted";          // identity seed
inline constexpr std::string_view avatar = "avatar";          // the identity's handle seed
inline constexpr std::string_view chains = "chains";          // the friendship id
inline constexpr std::string_view conv_state = "conv_state";  // the conversation's token
inline constexpr std::string_view peers = "peers";            // the identity binding
}  // namespace entry_names

// The identity seed the vault is bound to; reading it before set_identity is a
// broken invariant.
base::Secret<32> vault_seed(const yelb::DeviceVault& vault);

}  // namespace qorvat::storage
