/*
 * Passes three attention actions on to callables held in app.attention_seams, testing that each is
 * set before calling it. An unset frame builder gives the caller an error text, while an unset
 * broadcast or focus claim does nothing and reports nothing.
 */
#include "qorvat/ui/qorvat_app/sync/attention.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::sync {

std::expected<base::Bytes, std::string> build_attn_frame(QorvatApp& app, std::uint64_t osc,
                                                         const std::array<std::uint8_t, 32>& conversation) {
  if (!app.attention_seams.build_attn_frame) return std::unexpected(std::string("no attention frame builder"));
  return app.attention_seams.build_attn_frame(osc, conversation);
}

void broadcast_to_siblings(QorvatApp& app, const base::Bytes& frame) {
  if (app.attention_seams.broadcast_to_siblings) app.attention_seams.broadcast_to_siblings(frame);
}

void send_focus_claim(QorvatApp& app, bool focused) {
  if (app.attention_seams.send_focus_claim) app.attention_seams.send_focus_claim(focused);
}

}  // namespace qorvat::ui::sync
