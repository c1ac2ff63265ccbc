// Focus changes of the window: the border follows; a focus that comes takes
// the fleet's attention ball or claims the focus, one that goes saves the draft
// and withdraws the claim.

#include "qorvat/platform/presence.hpp"
#include "qorvat/app/conversations/draft_store.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/focus_claim.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

void QorvatApp::on_focus(bool focused) {
  platform::window_focused = focused;
  if (chrome && chrome->focused != focused) {
    // The border follows on the next frame, the layer's colours on its repaint.
    chrome->focused = focused;
    if (app_plane_b < chrome->planes.size()) chrome->planes[app_plane_b].dirty = true;
    needs_redraw = true;
  }
  if (focused) {
    last_activity = clock().monotonic_now();
    if (claim_attention(*this)) return;
    if (focus_sync && conversation_shown(screen)) claim_conversation_focus(*this);
    return;
  }
  save_open_draft(*this);
  if (focus_sync && conversation_shown(screen)) sync::send_focus_claim(*this, false);
}

}  // namespace qorvat::ui
