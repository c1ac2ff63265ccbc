#pragma once
// FriendshipChains: the key-chain state of one conversation (a friendship
// between two identities, or a group): its participants, one lane per sending
// participant, the current, retired and pending eras, the messages sent and not
// yet acknowledged, and the markers of the last message sent and received.
// Everything here is what the stored document carries plus the values derived
// from it; the receive buffer and the message code's runtime fields join it with
// the chain operations.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::types {

using Id32 = std::array<std::uint8_t, 32>;
using Key32 = base::Secret<32>;

inline constexpr std::size_t kLaneKeys = 512;
inline constexpr std::size_t kLaneWindowBytes = kLaneKeys * 32;  // 16,384

// One sender's chain within one era.
struct Lane {
  std::optional<qxd::OrvenTime> stamp;  // the message that last advanced it; never stored
  base::SecretBytes window;             // 512 keys of 32 bytes, oldest first
};

// The previous era, kept while its frames may still arrive.
struct RetiredEra {
  Key32 root;
  std::uint64_t index = 0;
  std::uint32_t tag = 0;  // era_tag_of_key(root)
  std::uint32_t grace = 0;
  std::uint8_t braid = 1;
  std::optional<Key32> history_key;
  bool heavy = false;  // retired by adopting another copy rather than by rotation
};

// The next era, agreed and not yet in force.
struct PendingEra {
  std::uint64_t index = 0;
  Key32 root;
  std::uint32_t tag = 0;  // era_tag_of_key(root)
  std::optional<Key32> history_key;
  std::optional<std::int64_t> resp_osc;  // the time of our era response, ticks
};

// One message sent and not yet acknowledged.
struct PendingRow {
  std::int64_t orven_time = 0;
  base::Bytes ident;
  Id32 plaintext_hash{};
  Id32 prev_msg_hp{};
  Id32 msg_hp{};
  base::Bytes ciphertext;
  std::uint8_t attempts = 1;  // 1 to 255: the retransmissions so far, plus one
  std::int64_t next_attempt = 0;  // OrvenTime ticks of the next timed retransmission; never stored
  // The chains' change counter the row was committed under: it may be sent
  // again once chains at least that new are on disk. Never stored (0: loaded).
  std::uint64_t committed_change = 0;
  std::vector<Id32> targets;  // group: who must acknowledge
  std::vector<Id32> acked;    // group: who has
};

// A received chat frame held back because its previous-message hash did not
// match the lane's; replayed once its predecessor is in. Never stored.
struct GapEntry {
  base::Bytes ciphertext;
  Id32 label{};                     // the sender's lane
  std::int64_t orven_time = 0;      // the message time, ticks
  Id32 prev_hash{};                 // the previous-message hash the frame carries
  std::array<Id32, 2> carried{};    // two more values of the frame, the drain's to choose
};

inline constexpr std::size_t kGapBufferLimit = 256;

// A group's secret key set for its era wraps.
struct KemSet {
  base::SecretBytes mlkem_sk;
  base::SecretBytes hqc_sk;
  std::uint64_t published_era = 0;
  Id32 bundle_id{};
  Key32 x_sk;
  std::uint8_t set = 0;
};

struct FriendshipChains {
  // Identity.
  Id32 friendship_id{};
  std::vector<Id32> participants;
  // The conversation token: conversation_token over the participants, or for a
  // group molecule_token_key of the friendship id. Never stored.
  Id32 token{};
  bool group = false;
  base::Bytes molecule_roster;  // group only

  // Lane columns: entry i of each belongs to lane i; all of one length.
  std::vector<Id32> lane_labels;
  std::vector<std::uint64_t> positions;
  std::vector<Lane> lanes;
  std::vector<std::uint64_t> era_tags;  // 32-bit tags, zero-extended
  std::vector<base::Bytes> last_ident;
  std::vector<std::optional<Id32>> last_received_hash;
  std::vector<std::optional<std::int64_t>> last_received_time;  // OrvenTime ticks
  std::vector<Id32> anchors;                                    // never stored

  // Current era.
  std::optional<Key32> lane_root;  // the current era key
  std::uint64_t era_index = 0;
  Id32 era_lineage{};
  std::optional<Key32> history_key;
  std::uint8_t braid = 1;
  std::uint32_t rows_since_ratchet = 0;
  std::int64_t genesis_osc = 0;

  std::optional<RetiredEra> retired;
  std::optional<PendingEra> pending;

  // Sent and received markers.
  std::optional<Id32> our_label;
  std::optional<Id32> last_sent_hash;
  std::optional<Id32> last_sent_weave;
  std::optional<Id32> last_received_weave;
  std::optional<Id32> last_incorporated_hp;
  std::int64_t mutated_osc = 0;
  // Changes of this copy since it was made or loaded: every stamp of
  // mutated_osc adds one, and a loaded record that was ever stamped starts at 1.
  // Never stored.
  std::uint64_t change_counter = 0;

  std::vector<PendingRow> pending_rows;
  // Group: OrvenTime ticks of the last member acknowledgement. Never stored.
  std::int64_t last_member_ack = 0;
  std::vector<KemSet> kem_sets;  // group only, the newest two
  // Frames that came ahead of their predecessor, oldest first, at most 256 and
  // one per (label, time). Never stored.
  std::deque<GapEntry> gap_buffer;

  std::size_t lane_count() const { return lane_labels.size(); }
};

// A new friendship's chains: the token over the participants, braid 1, no lanes
// and no eras.
FriendshipChains make_friendship_chains(const Id32& friendship_id, std::vector<Id32> participants,
                                        std::optional<Id32> last_sent_hash, std::optional<Id32> last_received_weave,
                                        std::vector<PendingRow> pending_rows, std::optional<Id32> last_sent_weave,
                                        std::optional<Id32> last_incorporated_hp);

// The chains of every friendship and group, as the application holds them:
// (friendship id, chains), found by comparing ids.
using FriendshipList = std::vector<std::pair<Id32, FriendshipChains>>;

// --- identifiers ------------------------------------------------------------------

// hardened_hash of "QORVAT_CONVERSATION_TOKEN_v", the byte 1, then the ids sorted
// ascending by their bytes (duplicates kept).
Id32 conversation_token(std::span<const Id32> ids);
// Plain BLAKE3 of "QORVAT_FRIENDSHIP_v", the byte 2, then the ids sorted ascending
// (duplicates kept).
Id32 compute_friendship_id(std::span<const Id32> ids);
// derive_key("qorvat.molecule.token.v1", id): the token of a group's chains.
Id32 molecule_token_key(const Id32& id);

// Stamps mutated_osc with the time now and counts one change.
void mark_changed(FriendshipChains& chains, base::Clock& clock = base::system_clock());

// --- eras -------------------------------------------------------------------------

// The first four bytes, little-endian, of hardened_hash of "QORVAT_ERA_TAG_v",
// the byte 1 and the key.
std::uint32_t era_tag_of_key(std::span<const std::uint8_t, 32> key);
// The tag of the current era key; none without one.
std::optional<std::uint32_t> era_tag(const FriendshipChains& chains);
// The stored lineage when there is one; else hardened_hash of "QORVAT_ERA_LINEAGE_v",
// the byte 1 and the key; else none.
std::optional<Id32> era_lineage_hash(const std::optional<Id32>& stored, const Key32* key);
// Installs `pending` unless the same root is already pending; stamps mutated_osc.
bool set_pending_era(FriendshipChains& chains, PendingEra pending, base::Clock& clock = base::system_clock());

// --- lanes ------------------------------------------------------------------------

// BLAKE3 of "QORVAT_ANCHOR_v", the byte 2, the label and the BLAKE3 of the
// window's newer half (keys 256 to 511).
Id32 anchor_hash(const Id32& label, const Lane& lane);
// Group chains only: replaces the roster when it differs and stamps mutated_osc.
void set_molecule_roster(FriendshipChains& chains, base::ByteView roster, base::Clock& clock = base::system_clock());
// Removes the oldest lanes that never received a message (our own lane excepted)
// while more than 8 of them exist; stamps mutated_osc when it removed any.
// Returns how many it removed.
std::size_t drop_dataless_lanes(FriendshipChains& chains, base::Clock& clock = base::system_clock());

}  // namespace qorvat::types
