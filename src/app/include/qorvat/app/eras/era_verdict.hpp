#pragma once
// The era repair's decision, apart from the application: how the peer's era
// relates to ours, what the fleet was asked, the verdict table over the facts
// of one run, and the names the decision line prints.

#include <cstdint>
#include <string>
#include <string_view>

#include "qorvat/types/era_repair.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app::era {

enum class PeerEra : std::uint8_t { NoRecord, Same, Ahead, Behind, Foreign };
enum class FleetPullState : std::uint8_t { NoSiblings, Unasked, Asked, AllMissed };

struct EraRepairVerdict {
  enum class Kind : std::uint8_t { Hold, PullFleet, LightRatchet, HeavyWeave, ConsentFresh };
  Kind kind = Kind::Hold;
  std::string_view reason;  // Hold only
  friend bool operator==(const EraRepairVerdict&, const EraRepairVerdict&) = default;
};

// The six facts of one run.
struct EraFacts {
  types::EraRepairTrigger trigger;
  PeerEra peer = PeerEra::Same;
  bool stranded = false;
  FleetPullState siblings = FleetPullState::NoSiblings;
  bool own = false;
  bool capable = false;
};

inline constexpr std::string_view kNotOwner = "not the era owner";
inline constexpr std::string_view kNotCapable =
    "peer is not era-capable \u2014 the cadence waits for its first tagged frame";
inline constexpr std::string_view kPeerMatches = "peer era matches";
inline constexpr std::string_view kPeerBehind = "the peer is behind \u2014 its own repair moves it";
inline constexpr std::string_view kPullInFlight = "era_pull in flight";

// The relation of a peer seen on (`tag`, `index`) to our chains, first rule
// that applies: tag 0, our tag, behind, a higher index, our pending era, else foreign.
PeerEra classify_peer_era(const types::FriendshipChains& chains, std::uint32_t tag, std::uint64_t index);

// The verdict table: first row that applies.
EraRepairVerdict decide_era_verdict(const EraFacts& facts);

std::string_view peer_era_name(PeerEra peer);
std::string_view fleet_pull_name(FleetPullState state);
// A variant without fields by its name; StaleEraObserved { peer_index: 9, peer_tag: 513 }.
std::string render_trigger(const types::EraRepairTrigger& trigger);
// Hold("reason") with inner quotes and backslashes escaped; the others by name.
std::string render_verdict(const EraRepairVerdict& verdict);
// "<trigger> peer=<relation> stranded=<b> siblings=<state> own=<b> capable=<b> → <verdict>".
std::string era_decision_text(const EraFacts& facts, const EraRepairVerdict& verdict);

}  // namespace qorvat::app::era
