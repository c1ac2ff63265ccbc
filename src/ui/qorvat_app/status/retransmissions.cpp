/*
 * Sends again the chat messages whose retransmission is due. Each route names a friendship; that
 * friendship's chains supply the pending rows, and every due row becomes one chat send request
 * carrying the route's addresses and keys. The clock is read once per pass, so all rows are judged
 * against the same instant. The result of a send is dropped here.
 */
#include "qorvat/ui/qorvat_app/status/retransmissions.hpp"

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/messaging/acks.hpp"
#include "qorvat/ui/qorvat_app/messaging/retransmit.hpp"
#include "qorvat/ui/qorvat_app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sync/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;

}  // namespace

void retransmit_due_messages(QorvatApp& app) {
  if (!app.network_requests) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  RetransmitRoutes routes{app.contacts, sync::our_local_ip(app)};
  while (const std::optional<RetransmitRoute> route = next_retransmit_route(routes)) {
    types::FriendshipChains* chains = chains_of_friendship(app, route->friendship_id);
    // Past this check our_label holds a value, which the dereference in the request below relies
    // on.
    if (chains == nullptr || !chains->our_label || chains->pending_rows.empty()) continue;
    const auto durable = app.chains_durable.find(route->friendship_id);
    const auto due = collect_due_retransmits(chains->pending_rows, now,
                                             durable == app.chains_durable.end() ? 0 : durable->second);
    for (const DueRetransmit& d : due) {
      network::status::ChatSendRequest request{d.frame, route->device_keys, types::era_tag(*chains),
                                               route->primary, route->alternate, route->device_key, chains->token,
                                               *chains->our_label, d.prev_msg_hp,
                                               static_cast<std::uint64_t>(d.orven_time)};
      (void)app.network_requests->chat.send(std::move(request));
      // Tested after the send, so the final attempt still goes out before the log says the message
      // was given up.
      if (d.last) {
        logging::info("CHAT: retransmit GAVE UP on msg orven_time {} after {} attempts (undelivered)",
                      {LogValue::of_signed(d.orven_time), LogValue::of_unsigned(kRetransmitTries)});
      } else {
        logging::info("CHAT: retransmit msg orven_time {} (attempt {})",
                      {LogValue::of_signed(d.orven_time), LogValue::of_unsigned(d.attempt)});
      }
    }
  }
}

}  // namespace qorvat::ui
