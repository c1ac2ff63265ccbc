/*
 * Turns the focus, attention and departure frames of sibling devices into changes for the current
 * pass. A focus claim is held in app.held_focus_claim and, like an attention frame, may also make
 * its sender the ball holder. The winner, the voided claims and the departure requests are
 * collected in the StatusCall, not applied here.
 */
#include "qorvat/app/network_events/handlers/focus_arms.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/presence_state.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

bool live_sibling(const AppState& app, const DrainKey& device) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    return c.sibling && !c.locked_out && c.pubkey == device;
  });
}

// A holder chosen earlier in this pass outranks the stored one, so a second claim in the same pass
// has to beat the first.
std::optional<sync::BallHolder> current_holder(const AppState& app, const StatusCall& call) {
  return call.pass_ball_holder ? call.pass_ball_holder : app.attention.holder;
}

}  // namespace

void on_focus_claim(AppState& app, StatusCall& call, const network::status::FocusClaimReceived& u) {
  const DrainKey& device = u.signer;
  if (!live_sibling(app, device)) return;
  std::optional<HeldFocusClaim>& held = app.held_focus_claim;
  if (!u.frame.act) {
    // Only the device that made the claim can retract it, for the same token and with an osc no
    // older than the claim's: against 5, a 5 or 6 counts and a 4 is ignored.
    if (!held || held->token != u.frame.tok || held->clearer != device || u.frame.osc < held->osc) return;
    logging::info("FOCUS: sibling {} retracted its clearer claim", {LogValue::of_text(key8(device))});
    call.voided_claims.push_back(VoidedClaim{held->token, held->osc});
    held.reset();
    return;
  }
  // A new claim must be strictly newer, whichever sibling sends it, so a repeated frame changes
  // nothing.
  if (held && u.frame.osc <= held->osc) return;
  held = HeldFocusClaim{u.frame.tok, device, u.frame.osc};
  logging::info("FOCUS: sibling {} claims the clearer role for tok {}\u2026",
                {LogValue::of_text(key8(device)), LogValue::of_text(key8(u.frame.tok))});
  const sync::BallHolder claim{device, u.frame.osc};
  if (sync::claim_beats(claim, current_holder(app, call))) call.pass_ball_holder = claim;
}

void on_attention(AppState& app, StatusCall& call, const network::status::AttentionReceived& u) {
  const DrainKey& device = u.signer;
  if (!live_sibling(app, device)) return;
  const sync::BallHolder claim{device, u.frame.osc};
  if (!sync::claim_beats(claim, current_holder(app, call))) return;
  logging::info("ATTN: sibling {} holds the ball (osc {})",
                {LogValue::of_text(key8(device)), LogValue::of_signed(u.frame.osc)});
  // The holder's own claim stands; one held for another device is voided.
  if (app.held_focus_claim && app.held_focus_claim->clearer != device) {
    call.voided_claims.push_back(VoidedClaim{app.held_focus_claim->token, app.held_focus_claim->osc});
  }
  call.pass_ball_holder = claim;
}

void on_depart_req(AppState& app, StatusCall& call, const network::status::DepartReqReceived& u) {
  if (!live_sibling(app, u.signer)) return;
  call.depart_requests.push_back(
      DepartRequest{u.frame.cs, static_cast<std::uint64_t>(u.frame.t), u.signer, u.frame.it, u.frame.wc});
}

}  // namespace qorvat::app
