/*
 * Checks which devices are asked for an attachment, in what order, and what the request carries.
 * rank_attach_candidates turns contacts into a list sorted by rank, and pick_candidate maps the
 * number of an ask to a place in that list. The first tests build contacts by hand with
 * recognisable keys and addresses. AttachmentAsk then stores a real blob in a vault, removes a
 * chunk and parses the frames that attachment_ask builds.
 */
#include "qorvat/attachments/fetch_candidates.hpp"

#include <gtest/gtest.h>

#include "attach_testing.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {
namespace {

using namespace testing;
using network::SocketAddr;

// The last byte of the address tells the contacts and devices apart in the expectations.
SocketAddr v4(std::uint8_t last, std::uint16_t port = 4383) { return SocketAddr::v4({10, 0, 0, last}, port); }

types::Contact contact_with(std::uint8_t key, bool online, bool sibling = false) {
  types::Contact c;
  c.pubkey = filled(key);
  c.online = online;
  c.sibling = sibling;
  return c;
}

// A contact taking part in the conversation, with one relay key. The view keeps a pointer to the
// contact, so the contact must outlive it; do not pass a temporary.
CandidateContact friend_view(const types::Contact& c, bool direct, std::optional<SocketAddr> best) {
  CandidateContact v{&c, true, direct, std::nullopt, {filled(0xEE)}};
  if (best) v.best = std::pair{*best, std::optional<SocketAddr>{}};
  return v;
}

std::vector<std::uint8_t> ranks(const std::vector<AttachCandidate>& cs) {
  std::vector<std::uint8_t> out;
  for (const auto& c : cs) out.push_back(c.rank);
  return out;
}
// The first byte of each key is enough to name a device, since the tests give each one a different
// byte.
std::vector<std::uint8_t> first_key_bytes(const std::vector<AttachCandidate>& cs) {
  std::vector<std::uint8_t> out;
  for (const auto& c : cs) out.push_back(c.route.device[0]);
  return out;
}

TEST(FetchCandidates, RankedByReachThenInTheOrderGathered) {
  const types::Contact offline = contact_with(0xA3, false);
  const types::Contact relayed = contact_with(0xA1, true);
  const types::Contact direct = contact_with(0xA0, true);
  const types::Contact sibling_on = contact_with(0xB2, true, true);
  const types::Contact sibling_off = contact_with(0xB4, false, true);
  const types::Contact stranger = contact_with(0xC0, true);  // another conversation, not ours
  const types::Contact no_address = contact_with(0xC1, true);
  // Listed out of rank order on purpose. An online friend is 0 when direct and 1 when relayed, an
  // online sibling 2, an offline friend 3, an offline sibling 4. The direct flag on the offline
  // sibling does not lift it. The stranger and the friend without an address drop out, leaving
  // five of seven.
  const std::vector<CandidateContact> contacts = {
      friend_view(offline, false, v4(3)),
      friend_view(relayed, false, v4(1)),
      CandidateContact{&sibling_off, false, true, std::pair{v4(24), std::optional<SocketAddr>{}}, {}},
      friend_view(direct, true, v4(0)),
      CandidateContact{&stranger, false, true, std::pair{v4(9), std::optional<SocketAddr>{}}, {}},
      friend_view(no_address, true, std::nullopt),
      CandidateContact{&sibling_on, false, false, std::pair{v4(22), std::optional<SocketAddr>{}}, {}},
  };
  const auto ranked = rank_attach_candidates(contacts);
  EXPECT_EQ(ranks(ranked), (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(first_key_bytes(ranked), (std::vector<std::uint8_t>{0xA0, 0xA1, 0xB2, 0xA3, 0xB4}));
  EXPECT_EQ(ranked[0].route.primary, v4(0));
  EXPECT_EQ(ranked[0].route.relay_keys, std::vector<Key32>{filled(0xEE)});
}

TEST(FetchCandidates, AsksGoRoundTheRankedListInTurn) {
  // An empty list has to be handled apart, as there is no place to wrap round to.
  EXPECT_EQ(pick_candidate(0, 0), std::nullopt);
  // Three candidates ranked 0, 1, 3: the fourth ask goes to the rank-0 device again.
  const std::vector<std::optional<std::size_t>> picks = {pick_candidate(3, 0), pick_candidate(3, 1),
                                                         pick_candidate(3, 2), pick_candidate(3, 3)};
  EXPECT_EQ(picks, (std::vector<std::optional<std::size_t>>{0, 1, 2, 0}));
  // The place is the ask number modulo the list's length: 255 = 85 * 3, so it is 0 again.
  EXPECT_EQ(pick_candidate(3, 255), 0u);
}

TEST(FetchCandidates, AFriendsFurtherDevicesFromItsDeviceList) {
  types::Contact f = contact_with(0xA0, true);
  auto device = [](std::uint8_t key, std::optional<SocketAddr> pub, std::optional<SocketAddr> lan, bool up) {
    types::ContactDevice d;
    d.device_key = filled(key);
    d.public_addr = pub;
    d.lan_addr = lan;
    d.flag_a = up;
    return d;
  };
  f.devices = {device(0xA0, v4(50), std::nullopt, true),           // the contact's own key: listed already
               device(0xD1, v4(51), v4(61), true),                 // the LAN address goes first
               device(0xD2, std::nullopt, std::nullopt, true),     // no address
               device(0xD3, v4(53), std::nullopt, false),          // down: rank 3
               device(0xD4, v4(54), std::nullopt, true)};          // retired below
  // 0xD4 is up and has an address, so being in this list is the only thing that keeps it out.
  f.refused_devices = {filled(0xD4)};
  const std::vector<CandidateContact> contacts = {friend_view(f, true, v4(1))};
  const auto ranked = rank_attach_candidates(contacts);
  // 0xA0 appears once, from the contact itself; its entry in the device list adds no second
  // candidate.
  EXPECT_EQ(first_key_bytes(ranked), (std::vector<std::uint8_t>{0xA0, 0xD1, 0xD3}));
  // A further device that is up gets rank 1 although the contact is direct, as that flag speaks
  // for the contact's own key.
  EXPECT_EQ(ranks(ranked), (std::vector<std::uint8_t>{0, 1, 3}));
  EXPECT_EQ(ranked[1].route.primary, v4(61));
  EXPECT_EQ(ranked[1].route.alternate, v4(51));
  // A further device is relayed under its own key, not under the relay key given for the contact.
  EXPECT_EQ(ranked[1].route.relay_keys, std::vector<Key32>{filled(0xD1)});
  // Without a LAN address the public one becomes primary and no alternate is left.
  EXPECT_EQ(ranked[2].route.primary, v4(53));
  EXPECT_FALSE(ranked[2].route.alternate);

  // Nobody with a key and an address: nothing to ask.
  types::Contact bare = contact_with(0xA0, true);
  // The address is still there, so the absent key alone empties the list.
  bare.pubkey.reset();
  const std::vector<CandidateContact> none = {friend_view(bare, true, v4(1))};
  EXPECT_TRUE(rank_attach_candidates(none).empty());
}

class AttachmentAsk : public AttachJobsTest {};

TEST_F(AttachmentAsk, CarriesTheMissingChunksOnlyWhenSomeAreMissing) {
  const auto blob = unique_bytes(3 * kChunkSize);
  const Key32 hash = hash_of(blob);
  auto plain = attachment_ask(*b.services, tok, hash, 1, b.signer());
  ASSERT_TRUE(plain) << plain.error();
  // Nothing of the blob is held yet, so the request names no chunks.
  EXPECT_FALSE(network::wire::parse_attach_req(plain->frame)->want);

  auto manifest = storage::save_blob(*b.services, b.seed.span(), hash, blob);
  ASSERT_TRUE(manifest && *manifest);
  auto whole = attachment_ask(*b.services, tok, hash, 1, b.signer());
  ASSERT_TRUE(whole);
  // With all three chunks stored the field is absent as well, and no resume line is logged.
  EXPECT_FALSE(network::wire::parse_attach_req(whole->frame)->want);
  EXPECT_TRUE(lines("attach:").empty());

  // Chunks are kept under keys made from their hashes, so equal chunks would share an entry. The
  // blob's chunks must differ for this deletion to leave exactly one missing.
  auto key = storage::blob_vault_key(*b.services, (*manifest)->chunk_hashes[1]);
  ASSERT_TRUE(key && b.handle.vault->delete_entry(*key));
  auto resume = attachment_ask(*b.services, tok, hash, 1, b.signer());
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->wanted, 1u);
  auto req = network::wire::parse_attach_req(resume->frame);
  ASSERT_TRUE(req);
  // One bit a chunk, chunk 0 in the lowest: only chunk 1 is missing, which gives 0x02.
  EXPECT_EQ(req->want, (base::Bytes{0x02}));
  EXPECT_EQ(req->tok, tok);
  EXPECT_EQ(req->sender, b.device_key());
  // The single line comes from the third ask, and its count agrees with `wanted`. The escaped
  // bytes are an em dash in UTF-8.
  EXPECT_EQ(lines("attach:"), std::vector<std::string>{"attach: resuming \xE2\x80\x94 1 chunk(s) still wanted"});
}

}  // namespace
}  // namespace qorvat::attachments
