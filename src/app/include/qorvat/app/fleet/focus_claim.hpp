#pragma once
// The focus claim: which friend conversation this device is looking at, told
// to every sibling device by a signed "focus" frame. A claim carries a time
// later than every claim known here, so the newest claim wins on every
// sibling; giving the focus up only drops this device's own claim.

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// The time of a new claim: `now`, but at least one past our last claim and the
// holder's. It saturates at the greatest time a frame carries, so a claim
// heard there never turns ours into the oldest one.
std::int64_t next_claim_time(std::int64_t now, std::optional<std::uint64_t> ours, std::optional<std::int64_t> holder);

// Takes (`act`) or gives up the focus for the open conversation when it is a
// friend's: the claim is recorded as ours (taking also makes this device the
// holder) and the frame goes to every sibling. Nothing happens without device
// keys, without an open conversation, or for a conversation with our own
// devices; a frame that does not build is not sent.
void claim_focus(AppState& app, bool act);

// The program's focus claim, focus and attention frame builders and sibling
// broadcast behind the attention seams; a seam already set (a test's double) stays.
void fill_focus_seams(AppState& app);

}  // namespace qorvat::app::sync
