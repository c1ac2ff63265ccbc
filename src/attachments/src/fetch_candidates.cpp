/*
 * Turns contacts into an ordered list of devices an attachment can be fetched from, picks one of
 * them by attempt number, and builds the signed request. Each device gets a small rank and a
 * stable sort puts the lowest first; the index from pick_candidate walks such a list round and
 * round. The request does not depend on the device chosen.
 */
#include "qorvat/attachments/fetch_candidates.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

namespace {

constexpr std::uint8_t kRankDirect = 0;
constexpr std::uint8_t kRankOnline = 1;
constexpr std::uint8_t kRankSiblingOnline = 2;
constexpr std::uint8_t kRankOffline = 3;
constexpr std::uint8_t kRankSiblingOffline = 4;

// Presence outweighs kinship: a sibling that is online (2) comes before a friend's device that is
// offline (3). A direct address counts only for a friend device that is online.
std::uint8_t contact_rank(const CandidateContact& c) {
  const bool online = c.contact->online;
  if (!c.friend_device) return online ? kRankSiblingOnline : kRankSiblingOffline;
  if (!online) return kRankOffline;
  return c.has_direct_address ? kRankDirect : kRankOnline;
}

bool retired(const types::Contact& contact, const Key32& key) {
  return std::find(contact.refused_devices.begin(), contact.refused_devices.end(), key) != contact.refused_devices.end();
}

// The further devices of a friend's device list: the LAN address first when it has one.
void add_listed_devices(const types::Contact& contact, std::vector<AttachCandidate>& out) {
  for (const types::ContactDevice& d : contact.devices) {
    // The device under the contact's own pubkey is left to rank_attach_candidates, or it could be
    // listed twice.
    if ((contact.pubkey && d.device_key == *contact.pubkey) || retired(contact, d.device_key)) continue;
    if (!d.public_addr && !d.lan_addr) continue;
    AttachCandidate c;
    if (d.lan_addr) {
      c.route.primary = d.lan_addr;
      c.route.alternate = d.public_addr;
    } else {
      c.route.primary = d.public_addr;
    }
    c.route.device = d.device_key;
    c.route.relay_keys = {d.device_key};
    // Not kRankDirect, even with a LAN address at hand.
    c.rank = d.flag_a ? kRankOnline : kRankOffline;
    out.push_back(std::move(c));
  }
}

}  // namespace

std::vector<AttachCandidate> rank_attach_candidates(std::span<const CandidateContact> contacts) {
  std::vector<AttachCandidate> out;
  for (const CandidateContact& c : contacts) {
    if (c.contact == nullptr || (!c.friend_device && !c.contact->sibling)) continue;
    if (c.contact->pubkey && c.best) {
      AttachCandidate own;
      own.route.primary = c.best->first;
      own.route.alternate = c.best->second;
      own.route.device = *c.contact->pubkey;
      own.route.relay_keys = c.relay_keys;
      own.rank = contact_rank(c);
      out.push_back(std::move(own));
    }
    if (c.friend_device) add_listed_devices(*c.contact, out);
  }
  // Stability matters: within one rank the contacts keep their given order, and a contact's own
  // device stays ahead of its listed ones.
  std::stable_sort(out.begin(), out.end(), [](const AttachCandidate& x, const AttachCandidate& y) { return x.rank < y.rank; });
  return out;
}

// Wraps round the list: with 3 candidates, attempts 0 to 4 give 0, 1, 2, 0, 1. The zero test also
// keeps the modulo from dividing by zero.
std::optional<std::size_t> pick_candidate(std::size_t candidates, std::uint32_t attempt) {
  if (candidates == 0) return std::nullopt;
  return attempt % candidates;
}

std::expected<AttachAsk, std::string> attachment_ask(services::Services& services, const Key32& tok,
                                                     const Key32& hash, std::int64_t now,
                                                     const network::wire::FrameSigner& signer) {
  std::optional<base::Bytes> want;
  if (auto held = storage::held_chunks_of_manifest(services, hash)) want = want_bitmap(*held);
  // Counted here because want is moved into the frame below. Without a bitmap the count is 0, so a
  // 0 in the result does not by itself mean that nothing is missing.
  const std::size_t wanted = want ? wanted_count(*want) : 0;
  if (want) logging::log_info(base::format("attach: resuming \xE2\x80\x94 {} chunk(s) still wanted", wanted));
  auto frame = network::wire::build_attach_req(tok, hash, std::move(want), now, signer);
  if (!frame) return std::unexpected(std::move(frame.error()));
  return AttachAsk{std::move(*frame), wanted};
}

}  // namespace qorvat::attachments
