#pragma once
// Leaving the fleet from the Security page: the sign-out that asks the
// siblings to remove this device (three words for the approving sibling, a
// signed request to each of them) and the self-revoke that locks this device
// out at once. The sign-out's service round trip runs on a worker; its answer
// is applied on a later tick.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.hpp"
#include "qorvat/app/fleet/fleet_device_state.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::devices {

using Key32 = std::array<std::uint8_t, 32>;

// The intents of a departure request: to a new owner (the hardware's brand is
// released once the removal is published), or leaving only.
inline constexpr std::uint8_t kIntentNewOwner = 1;
inline constexpr std::uint8_t kIntentLeaveOnly = 2;

// What the sign-out's worker is given: the service, the identity's handle
// proof, this device's keys and frame signer (none without keys), its clock
// and its source of 64-bit random values.
struct SignOutJob {
  service_client::ZemkEndpoint endpoint;
  Key32 hp{};
  std::shared_ptr<const zemk::DeviceSigner> keys;
  std::optional<network::wire::FrameSigner> signer;
  base::Clock* clock = nullptr;
  std::function<std::uint64_t()> random;
};

// The worker's part: the fleet's member count (a failed fetch counts as the
// last device), then the signed departure message, the three words and the
// signed "depart_req" frame.
app::SignOutResult sign_out_on_worker(SignOutJob job);

// The Security page's sign-out (second press): refused at once without a
// handle proof; otherwise the worker starts and the press returns.
void request_sign_out(QorvatApp& app);
// Applies the worker's answer: the refusal's log line and status, or the
// request sent to every live sibling with the words kept for the page.
// Whether an answer was taken.
bool take_sign_out_result(QorvatApp& app);

// Locks this device out while another device could reinstate it; refused
// otherwise. Nothing without this device's keys.
void self_revoke_device(QorvatApp& app);

}  // namespace qorvat::ui::devices
