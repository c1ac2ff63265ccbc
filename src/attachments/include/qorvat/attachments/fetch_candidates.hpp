#pragma once
// Whom a device that lacks a blob asks for it, one device per ask: every
// device of the friend and every sibling, ranked (0 is best) and tried in
// turn, and the signed ask itself with the chunks still missing. The ranking is
// pure; the ask reads the vault.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/attachments/frame_route.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::attachments {

struct AttachCandidate {
  DeviceRoute route;
  std::uint8_t rank = 0;
  friend bool operator==(const AttachCandidate&, const AttachCandidate&) = default;
};

// One contact as an ask looks at it: the contact record and what the caller
// worked out of it with the program's own address rules.
struct CandidateContact {
  const types::Contact* contact = nullptr;
  bool friend_device = false;       // its conversation is the one asked about
  bool has_direct_address = false;  // a direct path to it is known
  // Its best address and the alternate of the other family, when it has one.
  std::optional<std::pair<network::SocketAddr, std::optional<network::SocketAddr>>> best;
  std::vector<Key32> relay_keys;  // the devices the relay keeps a copy for
};

// The candidates of the contacts in their order, sorted by rank (equal ranks
// keep that order). A friend's device: 0 online with a direct address, 1
// online without, 3 offline; each further device of its list 1 when up, else 3
// (relayed through its own key). A sibling: 2 online, 4 offline. A contact that
// is neither, or has no key or address, adds nothing.
std::vector<AttachCandidate> rank_attach_candidates(std::span<const CandidateContact> contacts);

// The candidate of ask number `attempt` (counting from 0): the list in turn.
// None when the list is empty.
std::optional<std::size_t> pick_candidate(std::size_t candidates, std::uint32_t attempt);

struct AttachAsk {
  base::Bytes frame;          // the signed attach_req
  std::size_t wanted = 0;     // chunks named by its bitmap; 0 without one
};
// The ask for blob `hash` of conversation `tok`: with the bitmap of the chunks
// still missing when its manifest is stored here and some are (logged as
// "attach: resuming — {} chunk(s) still wanted"). Error: "Failed to build
// attach_req QXD: {}", or the signer's text.
std::expected<AttachAsk, std::string> attachment_ask(services::Services& services, const Key32& tok,
                                                     const Key32& hash, std::int64_t now,
                                                     const network::wire::FrameSigner& signer);

}  // namespace qorvat::attachments
