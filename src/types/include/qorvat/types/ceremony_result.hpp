#pragma once
// What a finished ceremony completion hands back to the UI thread: the new
// friendship's chains, whether they were woven into a held era, and the
// values the adoption records and sends (the proof both sides compare, the
// devices' pair secret). Its secrets are wiped when it is dropped.

#include <cstdint>

#include "base/secret.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

struct CeremonyResult {
  FriendshipChains chains;
  std::uint32_t woven = 0;           // 1 when the chains continue a held era
  std::uint32_t woven_from_tag = 0;  // that era's tag, while `woven`
  network::SocketAddr address;       // the contact's address when the job was built
  Id32 contact_id{};
  Id32 eggs_proof{};
  Id32 identity_key{};  // theirs
  Id32 ceremony_id{};
  Id32 token{};
  std::uint64_t their_hqc_prefix = 0;
  base::Secret<32> pair_secret;
};

}  // namespace qorvat::types
