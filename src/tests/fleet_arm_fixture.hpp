#pragma once
// An application whose device is one of a fleet of three: a friend (device
// 0xF1) and two live sibling devices (0xF2, 0xF3) with addresses, the fleet
// key in hand and fleet epoch 7, a network link up and the network thread's
// request channels watched. Frames the application sends come back parsed.

#include <optional>
#include <vector>

#include "conversation_app_testing.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

namespace sync = ui::sync;

inline constexpr std::uint8_t kFriendDev = 0xF1;
inline constexpr std::uint8_t kSiblingDev = 0xF2;
inline constexpr std::uint8_t kSibling2Dev = 0xF3;

class FleetArmTest : public ConversationAppTest {
 protected:
  static constexpr std::size_t kSibling2 = 2;

  void SetUp() override {
    ConversationAppTest::SetUp();
    logging::clear_log();
    app->storage = h.vault;
    app->worker_channels.emplace();
    auto [senders, receivers] = network::status::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    app->peer_port = 4383;
    app->services->fleet_key().set(base::Secret<32>(fleet_key()));
    types::Contact& f = app->contacts[kFriend];
    f.pubkey = filled(kFriendDev);
    f.clutch_state = types::ClutchState::Complete;
    types::Contact& s = app->contacts[kSibling];
    s.pubkey = filled(kSiblingDev);
    s.ip = network::SocketAddr::v4({10, 0, 0, 2}, 4383);
    s.online = true;
    types::Contact s2 = s;
    s2.id = filled(0xA3);
    s2.identity_key = filled(0xB3);
    s2.sibling_conversation_id = filled(0xE3);
    s2.pubkey = filled(kSibling2Dev);
    s2.ip = network::SocketAddr::v4({10, 0, 0, 3}, 4383);
    app->contacts.push_back(s2);
    set_epoch(7, std::nullopt);
  }

  static std::array<std::uint8_t, 32> fleet_key() { return filled(0x4F); }
  static std::array<std::uint8_t, 32> value_of(std::uint64_t k) { return filled(static_cast<std::uint8_t>(0x60 + k)); }
  static ::zemk::FleetEpochSeal epoch_of(std::uint64_t k) { return {k, base::Secret<32>(value_of(k))}; }

  void set_epoch(std::uint64_t k, std::optional<std::uint64_t> previous) {
    app->fleet_epoch_seal = epoch_of(k);
    app->fleet_epoch_previous.reset();
    if (previous) app->fleet_epoch_previous = epoch_of(*previous);
  }
  std::uint64_t epoch() const { return app->fleet_epoch_seal ? app->fleet_epoch_seal->epoch : 0; }

  // What the application handed the transfer layer since the last call.
  std::vector<network::status::PtSendRequest> sent() {
    std::vector<network::status::PtSendRequest> out;
    while (auto r = requests->pt.try_recv()) out.push_back(std::move(*r));
    return out;
  }
  // The epochs of the checkpoint requests among `frames`, one per recipient.
  static std::vector<std::uint64_t> ckpt_requests(const std::vector<network::status::PtSendRequest>& frames) {
    std::vector<std::uint64_t> out;
    for (const auto& r : frames) {
      if (auto f = network::wire::parse_ckpt_req(r.frame)) out.push_back(f->ek);
    }
    return out;
  }

  std::optional<network::status::NetworkRequestReceivers> requests;
  ui::StatusCall call;
};

}  // namespace qorvat::testing
