// A call offer's row committed: the lane key it was sealed under is what the
// call's express offer carries, so it is captured here, once per call.

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"
#include "qorvat/conversation/express_body.hpp"

namespace qorvat::app {

void capture_offer_lane_key(AppState& app, std::optional<std::size_t> contact, const conversation::ControlValue& control,
                            std::int64_t orven_time, const types::Key32& head) {
  if (control.tag != conversation::kCallSignalTag ||
      control.sub_kind != static_cast<std::uint8_t>(conversation::CallSignalKind::offer)) {
    return;
  }
  if (app.call && app.call->call_id == control.id && !app.call->offer_lane_key) {
    CallKey key{};
    std::copy_n(head.data(), key.size(), key.begin());
    app.call->offer_lane_key = key;
    logging::info("WAVE: offer lane key captured at commit \u2014 basket egg secured");
    if (contact && app.call_seams.fire_express_signal) {
      app.call_seams.fire_express_signal(app, *contact, ExpressFire{control, key, orven_time});
    }
    return;
  }
  if (app.dialed_waves.contains(control.id)) {
    logging::info("WAVE: offer {} committed with no matching outgoing wave \u2014 lane key NOT captured, the express "
                  "offer will never fire",
                  {logging::LogValue::of_text(base::to_hex(base::ByteView(control.id).first(4)))});
  }
}

}  // namespace qorvat::app
