/*
 * Runs the two sides of adding a device to a fleet as background workers that answer with
 * FleetDeviceEvent values. The watcher lists open bind requests at once, then again after each
 * wake or random pause, until its stop flag is set. The adder signs one add op for a chosen
 * request, has it appended to the fleet chain and reports either the added device or the error
 * text.
 */
#include <algorithm>
#include <random>

#include "logging/log.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_extend.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_sign.hpp"

namespace zemk {
namespace {

// 4 + 4u seconds, u uniform in [0, 1) from 53 random bits.
std::chrono::nanoseconds watch_pause() {
  // One generator per thread, since a shared mt19937_64 would need a lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // The shift keeps the top 53 bits, as many as a double holds exactly, so u stays below 1. With u
  // = 0.5 the pause is 6 seconds.
  const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
  return std::chrono::nanoseconds(static_cast<std::int64_t>((4.0 + 4.0 * u) * 1e9));
}

// One pass of the watcher: list and post, or log the failure.
void list_once(BindWatchState& state, const DeviceSigner& signer, const Key32& identity_key) {
  auto listed = list_bind_requests(state.endpoint, signer, state.hp, identity_key, *state.clock);
  if (!listed) {
    logging::log_record(logging::Level::info, "FLEET: bindreq list failed: {}",
                        {logging::LogValue::of_text(listed.error())});
    // No event is sent on failure; the next round of the watcher simply lists again.
    return;
  }
  FleetDeviceEvent event;
  event.kind = FleetDeviceEvent::Kind::requests;
  event.requests = std::move(*listed);
  (void)state.events.send(std::move(event));  // a closed channel drops the list
}

}  // namespace

WakeWait wait_for_wake(base::Receiver<NoticeWake>& wake, std::chrono::nanoseconds timeout) {
  auto got = wake.recv_until(std::chrono::steady_clock::now() + timeout);
  if (got) return WakeWait::woken;
  // Keeping a closed channel apart from a time-out matters to the watcher, which has to pace
  // itself once no wake can come.
  return got.error() == base::RecvError::closed ? WakeWait::closed : WakeWait::timed_out;
}

void watch_bind_requests(BindWatchState state) {
  auto [wake_tx, wake_rx] = base::channel<NoticeWake>();
  std::shared_ptr<void> subscription;
  // Without a notice stream the sender stays here, open: only time-outs wake the watcher.
  if (state.notices) subscription = state.notices->watch_requests(state.hp, std::move(wake_tx));

  const DeviceSigner signer =
      effective_device_keys(state.device_key, state.device_keys ? &*state.device_keys : nullptr);
  // The inner scope drops the identity key pair early; only its public key lives through the loop.
  Key32 identity_key;
  {
    const auto identity = bind_identity_key(state.handle_seed.span());
    identity_key = identity.public_key();
  }
  // The flag is read once per round, so a stop takes effect only after the current wait has ended.
  while (!state.stop->load()) {
    list_once(state, signer, identity_key);
    // A closed channel no longer times the rounds, so a sleep of 4 to 8 seconds keeps the loop
    // from spinning.
    if (state.wait(wake_rx, watch_pause()) == WakeWait::closed) state.clock->sleep_for(watch_pause());
  }
  // The key pair and the handle seed wipe themselves as the state is released.
  subscription.reset();
}

void add_fleet_device(AddDeviceState state) {
  const Key32 own = state.signer.ed25519_public_key();
  const BindRequest& request = state.request;
  // Works only from the chain it is handed, so that when an extension race is lost it can be run
  // again on the newer chain, with membership and the previous op's hash taken afresh.
  auto step = [&](const FoldedFleetChain& chain) -> std::expected<std::optional<FleetOp>, std::string> {
    const auto& members = chain.fold.members;
    if (std::find(members.begin(), members.end(), own) == members.end()) {
      return std::unexpected(std::string("this device isn't a fleet member, so it can't add another"));
    }
    // An empty optional means there is nothing to sign: the device is already a member.
    if (std::find(members.begin(), members.end(), request.dk) != members.end()) return std::optional<FleetOp>();
    return std::optional<FleetOp>(sign_fleet_op(
        state.signer, chain.ops.front().hp, fleet_op_hash(chain.ops.back()), FleetOpKind::add, request.dk,
        qxd::OrvenTime::now(*state.clock), own, Key32{}, FleetConsent{request.t, request.ds}, std::nullopt,
        request.kb, fleet_device_schemes(chain.ops, own)));
  };
  auto added = extend_fleet_chain(state.endpoint, state.hp,
                                  {"no fleet to add to — attest this identity first",
                                   "fleet add: lost too many extension races"},
                                  step, *state.clock);
  FleetDeviceEvent event;
  if (added) {
    event.kind = FleetDeviceEvent::Kind::added;
    event.device = request.dk;
  } else {
    event.kind = FleetDeviceEvent::Kind::failed;
    event.text = std::move(added.error());
  }
  (void)state.events.send(std::move(event));
}

}  // namespace zemk
