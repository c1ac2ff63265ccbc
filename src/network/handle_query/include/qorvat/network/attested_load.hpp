#pragma once
// What the query worker loads for an identity once its handle is registered to
// this device and the vault is bound: contacts, their friendships' chains, the
// own avatar, the booted ledger and one conversation per distinct conversation
// id, after making sure the fleet key is stored and bringing the contact list
// and its encrypted backup at the service together.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/socket_addr.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/ui/avatar.hpp"
#include "qorvat/ui/avatar_decoder.hpp"
#include "service_client/zemk_calls.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network {

struct AttestedLoad {
  std::vector<types::Contact> contacts;  // loaded, then restored from the backup
  std::vector<conversation::Conversation> conversations;
  types::FriendshipList friendships;
  std::vector<storage::BootedRow> booted;
  std::vector<wire::PeerRecord> peers;  // as the announce returned them
  std::optional<ui::Avatar> own_avatar;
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
  ui::Av1Decoder* decoder = nullptr;  // null: the system's
};

// The load; it always gives a result (single items that fail are logged and
// left out). The backup is uploaded only after a clean restore: the service
// had no backup, or the one it had opened and decoded.
AttestedLoad attested_load(yelb::DeviceVault& vault, const AttestedLoadInputs& in);

// One conversation per distinct conversation id of the contacts, in contact
// order; the own party key is the Ed25519 key of `party_seed`.
std::vector<conversation::Conversation> distinct_conversations(const std::vector<types::Contact>& contacts,
                                                               const std::array<std::uint8_t, 32>& party_seed);

}  // namespace qorvat::network
