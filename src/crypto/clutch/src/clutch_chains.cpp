/*
 * Derives a friendship's chains from the eggs: the friendship secret gives one seed per party, the
 * two seeds give a lane root and a history key, and these become the chain keys directly or, with
 * a weave, only feed the derivation of the next era's keys. Both sides must arrive at identical
 * bytes, so everything is hashed in sorted party order. Intermediate buffers are wiped as soon as
 * the last step that reads them is done.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "base/wipe_whole.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/clutch/completion.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::crypto::clutch {
namespace {

// The system hash of a tag, the byte 1, the friendship id and both seeds; the
// input is wiped after hashing.
base::Secret<32> seeded_key(std::string_view tag, const types::Id32& friendship_id, base::ByteView low_seed,
                            base::ByteView high_seed) {
  base::SecretBytes input;
  // With two 8,192-byte seeds and the 18-character lane root tag this is 18 + 1 + 32 + 16,384 =
  // 16,435 bytes. Reserving them first keeps the buffer from moving while the seeds are copied in.
  input.reserve(tag.size() + 1 + 32 + low_seed.size() + high_seed.size());
  const auto t = base::as_bytes(tag);
  input.insert(input.end(), t.begin(), t.end());
  input.push_back(0x01);
  input.insert(input.end(), friendship_id.begin(), friendship_id.end());
  input.insert(input.end(), low_seed.begin(), low_seed.end());
  input.insert(input.end(), high_seed.begin(), high_seed.end());
  base::Secret<32> key(system_hash(input));
  base::wipe_whole(input);
  return key;
}

}  // namespace

std::optional<EraWeave> era_weave_from_chains(std::uint32_t claimed_tag, std::uint64_t claimed_index,
                                              std::span<const std::uint8_t, 32> ceremony_id,
                                              const types::FriendshipChains& chains) {
  const std::optional<std::uint32_t> tag = types::era_tag(chains);
  // Tag and index must both match: a claim of index 7 against chains at index 8 gives none,
  // whatever the tag. The lane root test also guards the dereference below.
  if (!tag || *tag != claimed_tag || chains.era_index != claimed_index || !chains.lane_root) return std::nullopt;
  EraWeave weave;
  weave.era_index = chains.era_index;
  weave.lineage = chains.era_lineage;
  weave.era_key = *chains.lane_root;
  std::copy(ceremony_id.begin(), ceremony_id.end(), weave.ceremony_id.span().begin());
  // Chains without a history key give a weave without one; derive_era_keys encodes that absence,
  // so it must not be replaced by a filler here.
  weave.history_key = chains.history_key;
  return weave;
}

void wipe_era_weave(EraWeave& weave) noexcept {
  base::wipe(weave.era_key.span());
  base::wipe(weave.ceremony_id.span());
  // A present history key stays present but holds zeros afterwards, and the index and lineage are
  // left alone, so a wiped weave still looks complete and must not feed another derivation.
  if (weave.history_key) base::wipe(weave.history_key->span());
}

base::SecretBytes derive_party_seed(std::span<const std::uint8_t, 32> party, base::ByteView friendship_secret) {
  constexpr std::string_view kTag = "QORVAT_CHAIN_DERIVE_v";
  const std::size_t width = friendship_secret.size();
  // The window slides over one buffer: each hash is appended, the window moves
  // 32 bytes on, and the seed is the 256 hashes at the end.
  constexpr std::size_t kRounds = kPartySeedBytes / 32;
  base::SecretBytes buffer(width + kPartySeedBytes);
  primitives::Blake3 xof;
  const std::array<std::uint8_t, 1> version{0x02};
  // The first window is not the friendship secret itself but a BLAKE3 expansion of it to the same
  // length. The party id goes in here, which is what makes the two seeds of one secret differ.
  xof.update(base::as_bytes(kTag)).update(version).update(party).update(friendship_secret);
  xof.finalize(std::span(buffer).first(width));
  // For a width of 2,097,152, round 0 hashes bytes 0 to 2,097,151 and writes its hash right behind
  // them; round 1 starts at byte 32 and so already covers that hash. Each round therefore needs
  // the one before it, and the loop can't be split up or reordered.
  for (std::size_t round = 0; round < kRounds; ++round) {
    const base::ByteView window(buffer.data() + round * 32, width);
    const Hash32 h = triple_hash({window});
    std::copy(h.begin(), h.end(), buffer.begin() + static_cast<std::ptrdiff_t>(width + round * 32));
  }
  base::SecretBytes seed(buffer.end() - static_cast<std::ptrdiff_t>(kPartySeedBytes), buffer.end());
  base::wipe_whole(buffer);
  return seed;
}

types::FriendshipChains derive_clutch_chains(const types::Id32& party_a, const types::Id32& party_b,
                                             std::span<const types::Id32> eggs, const EraWeave* weave,
                                             std::uint8_t braid, std::int64_t created_osc) {
  // Each side may name itself first, so the ids are sorted before they reach the friendship id and
  // the seeds.
  const types::Id32& low = std::min(party_a, party_b);
  const types::Id32& high = std::max(party_a, party_b);
  const std::array<types::Id32, 2> parties{low, high};
  const types::Id32 friendship_id = types::compute_friendship_id(parties);

  base::SecretBytes secret = derive_friendship_secret(eggs);
  base::SecretBytes low_seed = derive_party_seed(low, secret);
  base::SecretBytes high_seed = derive_party_seed(high, secret);
  base::wipe_whole(secret);
  base::Secret<32> history_key = seeded_key("QORVAT_HISTORY_KEY_v", friendship_id, low_seed, high_seed);
  base::Secret<32> lane_root = seeded_key("QORVAT_LANE_ROOT_v", friendship_id, low_seed, high_seed);
  base::wipe_whole(low_seed);
  base::wipe_whole(high_seed);

  types::FriendshipChains chains = types::make_friendship_chains(
      friendship_id, {low, high}, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt);
  // A fresh friendship names its lineage by a hash of its first lane root, which both sides hold.
  // This has to read `lane_root` before it is moved into the chains.
  if (weave == nullptr) {
    base::SecretBytes input;
    const auto tag = base::as_bytes(std::string_view("QORVAT_ERA_LINEAGE_v"));
    input.insert(input.end(), tag.begin(), tag.end());
    input.push_back(0x01);
    input.insert(input.end(), lane_root.span().begin(), lane_root.span().end());
    chains.era_lineage = system_hash(input);
    base::wipe_whole(input);
    chains.era_index = 0;
  } else {
    // In a woven round the keys derived above are not used as they are. Joined into 64 bytes, lane
    // root first, they form the single labelled secret behind `fresh`.
    base::SecretBytes birth;
    birth.insert(birth.end(), lane_root.span().begin(), lane_root.span().end());
    birth.insert(birth.end(), history_key.span().begin(), history_key.span().end());
    const std::array<LabelledSecret, 1> labelled{LabelledSecret{"clutch_birth", birth}};
    const base::Secret<32> fresh = derive_era_fresh_secret(labelled);
    base::wipe_whole(birth);
    // A weave at era 4 derives keys for era 5 and stamps the chains with 5. The held era key and
    // history key go in beside the fresh secret, so the result needs both the old era and this
    // round; the ceremony id is the binding.
    types::EraKeys keys = derive_era_keys(friendship_id, weave->era_index + 1, weave->era_key.span(),
                                          weave->history_key, fresh.span(), weave->ceremony_id.span());
    lane_root = keys.lane_root;
    history_key = keys.history_key;
    chains.era_index = weave->era_index + 1;
    chains.era_lineage = weave->lineage;
  }
  chains.lane_root = std::move(lane_root);
  chains.history_key = std::move(history_key);
  chains.braid = braid;
  chains.genesis_osc = created_osc;
  return chains;
}

}  // namespace qorvat::crypto::clutch
