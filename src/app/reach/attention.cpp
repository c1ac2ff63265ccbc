#include "qorvat/app/reach/attention.hpp"

#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

std::expected<base::Bytes, std::string> build_attn_frame(AppState& app, std::uint64_t osc,
                                                         const std::array<std::uint8_t, 32>& conversation) {
  if (!app.attention_seams.build_attn_frame) return std::unexpected(std::string("no attention frame builder"));
  return app.attention_seams.build_attn_frame(osc, conversation);
}

void broadcast_to_siblings(AppState& app, const base::Bytes& frame) {
  if (app.attention_seams.broadcast_to_siblings) {
    app.attention_seams.broadcast_to_siblings(frame);
  } else {
    send_to_siblings(app, frame);
  }
}

std::expected<base::Bytes, std::string> build_focus_frame(AppState& app, const std::array<std::uint8_t, 32>& token,
                                                          std::int64_t osc, bool act) {
  if (!app.attention_seams.build_focus_frame) return std::unexpected(std::string("no focus frame builder"));
  return app.attention_seams.build_focus_frame(token, osc, act);
}

bool claim_beats(const BallHolder& claim, const std::optional<BallHolder>& holder) {
  if (!holder) return true;
  if (claim.osc != holder->osc) return claim.osc > holder->osc;
  return claim.device_key > holder->device_key;
}

void send_focus_claim(AppState& app, bool focused) {
  if (app.attention_seams.send_focus_claim) app.attention_seams.send_focus_claim(focused);
}

}  // namespace qorvat::app::sync
