/*
 * Claims or releases the attention ball for the open conversation and tells our sibling devices.
 * claim_focus picks a time later than the claims it knows, updates app.attention and sends a
 * signed frame. fill_focus_seams plugs this and the frame builders into the attention seams, which
 * is how the rest of the app reaches them.
 */
#include "qorvat/app/fleet/focus_claim.hpp"

#include <algorithm>
#include <limits>

#include "base/secret.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app::sync {
namespace {

// Claim times stop at this value, since adding one more would overflow.
constexpr std::int64_t kLatestClaim = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Returns the current time unless a known claim is as late or later, in which case it steps one
// past it. With now 100, ours 120 and a holder at 150 the result is 151; with now 200 it stays
// 200. This keeps a new claim ahead even when our clock lags behind another device's.
std::int64_t next_claim_time(std::int64_t now, std::optional<std::uint64_t> ours, std::optional<std::int64_t> holder) {
  std::optional<std::int64_t> later;
  // Our stored time is unsigned and is capped before the cast, so a huge value cannot turn
  // negative and lose the comparison.
  if (ours) later = static_cast<std::int64_t>(std::min<std::uint64_t>(*ours, kLatestClaim));
  if (holder) later = std::max(later.value_or(*holder), *holder);
  if (!later) return now;
  return std::max(now, *later == kLatestClaim ? kLatestClaim : *later + 1);
}

// `act` true claims the ball, false releases it. Nothing happens without device keys, an open
// conversation or our own party id, or when the conversation is with a sibling.
void claim_focus(AppState& app, bool act) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || !app.open_conversation) return;
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact || app.contacts[*contact].sibling) return;
  const std::optional<types::Id32> own_party = types::party_id(app.identity, false);
  if (!own_party) return;
  const types::Id32 parties[] = {*own_party, app.contacts[*contact].identity_key};
  const types::Id32 tok = types::conversation_token(parties);

  AttentionBall& ball = app.attention;
  const std::array<std::uint8_t, 32> device = keys->ed25519_public_key();
  // A release gets a fresh time as well, which places it after the claim it ends.
  const std::int64_t osc =
      next_claim_time(qxd::OrvenTime::now(app.clock()), ball.claimed ? std::optional(ball.osc) : std::nullopt,
                      ball.holder ? std::optional(ball.holder->osc) : std::nullopt);
  // Our claim names the open conversation by its token here, as the
  // attention ball does; the frame names it by the friendship's token.
  if (act) {
    ball.claimed = true;
    ball.token = *app.open_conversation;
    // This field is unsigned, so a negative time becomes 0 here, while the holder entry keeps the
    // signed value.
    ball.osc = static_cast<std::uint64_t>(std::max<std::int64_t>(osc, 0));
    ball.holder = BallHolder{device, osc};
    app.services->set_holds_ball(true);
  } else if (ball.claimed && ball.token == *app.open_conversation) {
    // The holder entry stays after a release, so its time still counts when the next claim time is
    // chosen.
    ball.claimed = false;
  }
  // The frame goes out even if a release changed nothing locally; a frame that cannot be built is
  // dropped without undoing the local state.
  if (auto frame = build_focus_frame(app, tok, osc, act)) broadcast_to_siblings(app, *frame);
}

// Fills only the seams that are still empty, so one installed earlier is kept. The functions hold
// `app` by reference, so it must outlive them.
void fill_focus_seams(AppState& app) {
  AttentionSeams& seams = app.attention_seams;
  if (!seams.send_focus_claim) {
    seams.send_focus_claim = [&app](bool act) { claim_focus(app, act); };
  }
  if (!seams.build_focus_frame) {
    seams.build_focus_frame = [&app](const std::array<std::uint8_t, 32>& tok, std::int64_t osc,
                                     bool act) -> std::expected<base::Bytes, std::string> {
      // The signer is fetched for each frame, so missing keys show up as an error at that moment
      // and not when the seam is filled.
      const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
      if (!signer) return std::unexpected(std::string("no device keys"));
      return network::wire::build_focus_frame(tok, osc, act, sibling_frame_now(app), *signer);
    };
  }
  if (!seams.build_attn_frame) {
    seams.build_attn_frame = [&app](std::uint64_t osc,
                                    const std::array<std::uint8_t, 32>&) -> std::expected<base::Bytes, std::string> {
      const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
      if (!signer) return std::unexpected(std::string("no device keys"));
      // The frame carries a signed time, so the unsigned input is capped first.
      const auto ticks = static_cast<std::int64_t>(std::min<std::uint64_t>(osc, kLatestClaim));
      return network::wire::build_attn_frame(ticks, sibling_frame_now(app), *signer);
    };
  }
  if (!seams.broadcast_to_siblings) {
    seams.broadcast_to_siblings = [&app](const base::Bytes& frame) { send_to_siblings(app, frame); };
  }
}

}  // namespace qorvat::app::sync
