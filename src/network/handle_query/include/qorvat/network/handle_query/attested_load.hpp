#pragma once
// What the query worker loads for an identity once its handle is registered to
// this device and the vault is bound: contacts, their friendships' chains, the
// own avatar, the booted ledger, one conversation per distinct conversation id
// with its stored state and rows, the groups and the bond offers, after making
// sure the fleet key is stored and bringing the contact list
// and its encrypted backup at the service together.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "service_client/zemk_calls.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network {

// A group as the load hands it over, with its local section.
struct AttestedGroup {
  groups::MoleculeRoster roster;
  groups::MoleculeLocal local;
};

struct AttestedLoad {
  std::vector<types::Contact> contacts;  // loaded, then restored from the backup
  // The contacts' conversations, then the groups' not among them.
  std::vector<conversation::Conversation> conversations;
  // The contacts' friendships, then the chains of every group that has them.
  types::FriendshipList friendships;
  std::vector<AttestedGroup> molecules;
  std::vector<groups::BondOffer> bond_offers;
  std::vector<storage::BootedRow> booted;
  std::vector<wire::PeerRecord> peers;  // as the announce returned them
  std::optional<avatar::Avatar> own_avatar;
  std::optional<SocketAddr> observed;
  std::array<std::uint8_t, 32> handle_proof{};
  std::array<std::uint8_t, 32> party_seed{};
  std::uint32_t identities_known = 0;
  bool vault_flag = false;
};

struct AttestedLoadInputs {
  service_client::ZemkEndpoint endpoint;
  std::array<std::uint8_t, 32> party_seed{};
  std::array<std::uint8_t, 32> handle_proof{};
  const ::zemk::DeviceSigner* keys = nullptr;
  // From the announce.
  std::vector<wire::PeerRecord> peers;
  std::optional<SocketAddr> observed;
  std::uint32_t identities_known = 0;
  base::Clock* clock = &base::system_clock();
  avatar::Av1Decoder* decoder = nullptr;  // null: the system's
};

// The load; it always gives a result (single items that fail are logged and
// left out). The backup is uploaded only after a clean restore: the service
// had no backup, or the one it had opened and decoded.
AttestedLoad attested_load(const std::shared_ptr<yelb::DeviceVault>& vault, const AttestedLoadInputs& in);

// One conversation per distinct conversation id of the contacts, in contact
// order (the own party key is the Ed25519 key of `party_seed`), each loaded
// once, from the contact that comes first: its state (the older form from that
// contact's record), then its rows. A rows failure logs "Network: Failed to
// load messages for {}: {}" (the contact's id) and keeps what was loaded.
std::vector<conversation::Conversation> load_conversations(const std::vector<types::Contact>& contacts,
                                                           const std::array<std::uint8_t, 32>& party_seed,
                                                           const std::shared_ptr<yelb::DeviceVault>& vault);

}  // namespace qorvat::network
