/*
 * Ties the add-device screen to the pairing slots on each call. Entering the screen asks for
 * scanning and clears what was heard before, leaving it withdraws the request, and
 * app.beacon_active remembers which of the two was done last. While the screen is up, a tapped
 * secret is taken from the slots and compared with the join candidates, and a match starts the
 * device add.
 */
#include "qorvat/app/fleet/pairing_signals.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {
namespace {

bool all_zero(const zemk::Key32& tag) {
  return std::all_of(tag.begin(), tag.end(), [](std::uint8_t b) { return b == 0; });
}

const JoinCandidate* matching_candidate(const AppState& app, const base::Secret<32>& secret) {
  for (const JoinCandidate& c : app.join_candidates) {
    if (all_zero(c.nh)) continue;
    if (zemk::nfc_pair_tag(secret.span(), c.dk, static_cast<std::uint64_t>(c.t)) == c.nh) return &c;
  }
  return nullptr;
}

}  // namespace

void pairing_signals(AppState& app, TickPass& pass) {
  const bool on_add = app.screen.is(ScreenTag::add_device);
  network::wire::PairingSlots& slots = app.services->pairing();
  if (on_add != app.beacon_active) {
    if (!on_add) {
      slots.set_scanning_wanted(false);
      app.beacon_active = false;
      return;
    }
    slots.set_scanning_wanted(true);
    slots.clear_heard();
    logging::info("BEACON: no scanner on this platform yet \u2014 words carry the ceremony");
    app.beacon_active = true;
  } else if (!on_add) {
    return;
  }

  // Taking comes before the busy check below, so a tap that arrives while a device add is running
  // is used up without starting another.
  const std::optional<base::Secret<32>> secret = slots.take_tap();
  if (!secret) return;
  const JoinCandidate* match = matching_candidate(app, *secret);
  if (match == nullptr) {
    logging::info("NFC: tapped secret matched no candidate (stale request or foreign tag)");
    return;
  }
  // The match points into app.join_candidates, so the candidate is copied before start_device_add
  // gets the mutable app.
  JoinCandidate clone = *match;
  if (app.device_add_busy) return;
  logging::info("NFC: tap matched candidate {} \u2014 binding",
                {logging::LogValue::of_text(base::to_hex(base::ByteView(clone.dk.data(), 4)))});
  app.device_add_from_request = true;
  start_device_add(app, std::move(clone));
  ask_redraw(app, pass, redraw_code::kPairingTap);
}

}  // namespace qorvat::app
