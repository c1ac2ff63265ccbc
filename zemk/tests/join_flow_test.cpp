// A device joins a fleet end to end on the fake service: join request, the
// member's watcher woken by the service's notice, the add, the grow that wraps the
// fleet key for the new device, its state pull, the declares that raise the
// floor, and a lock and unlock of the new device.
#include <gtest/gtest.h>

#include <thread>

#include "fleet_chain_util.hpp"
#include "zemk/fleet_extend.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fleet_key_jobs.hpp"
#include "zemk/fleet_sync.hpp"
#include "zemk/fstate_sync.hpp"
#include "zemk/testing/fake_join_desk.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;

const std::shared_ptr<const DeviceKeys>& new_device_keys() {
  static const auto keys = std::make_shared<const DeviceKeys>(derive_device_keys(base::Bytes{'n', 'e', 'w'}));
  return keys;
}

TEST(JoinFlow, NewDeviceJoinsDeclaresAndIsLockedAndUnlocked) {
  FakeZemkService service;
  FakeJoinDesk desk(service);
  const auto endpoint = service.endpoint();
  const Key32 hp = filled32(0x11);
  const auto handle_seed = filled32(0x77);
  const DeviceSigner m = DeviceSigner::full(derived_keys());
  const DeviceSigner n_full = DeviceSigner::full(new_device_keys());
  // N asks to join before its post-quantum keys are in use: its Ed25519 key alone.
  const DeviceSigner n = DeviceSigner::ed25519_only(new_device_keys()->ed25519);
  ASSERT_TRUE(establish_fleet_membership(endpoint, m.ed25519(), hp, handle_seed, base::system_clock(), nullptr));
  // M alone holds the fleet key, and the fleet state is sealed under it.
  auto minted = mint_fleet_key(endpoint, hp, m.ed25519(), std::vector<Key32>{key_of(m)}, handle_seed);
  ASSERT_TRUE(minted.has_value()) << minted.error();
  FleetStateDocument state;
  state.globals = {GlobalsRow{"display.lang", qxd::QxdType::x("fi"), 5, false}};
  ASSERT_TRUE(push_fleet_state_sealed(endpoint, hp, m.ed25519(), minted->key.span(), state, base::system_clock(),
                                      nullptr));

  // M's watcher, woken only by the service's notices.
  auto [events_tx, events] = base::channel<FleetDeviceEvent>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  BindWatchState watch{std::move(events_tx), stop, hp, derived_keys()->ed25519, base::Secret<32>(handle_seed), endpoint,
                       std::shared_ptr<BindNotices>(&desk, [](BindNotices*) {}),
                       [](base::Receiver<NoticeWake>& wake, std::chrono::nanoseconds) {
                         return wake.recv() ? WakeWait::woken : WakeWait::closed;
                       }};
  std::thread watcher([watch = std::move(watch)]() mutable { watch_bind_requests(std::move(watch)); });
  auto first = events.recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->requests.empty());

  ASSERT_TRUE(send_bind_request(endpoint, n, handle_seed, hp, filled32(0x99)));
  auto seen = events.recv();
  ASSERT_TRUE(seen.has_value());
  ASSERT_EQ(seen->requests.size(), 1u);
  const BindRequest request = seen->requests[0];
  EXPECT_EQ(request.dk, key_of(n));
  EXPECT_FALSE(request.kb.has_value());
  stop->store(true);
  desk.notify("request", hp);
  watcher.join();

  // The user approved: M's add worker extends the chain.
  auto [added_tx, added] = base::channel<FleetDeviceEvent>();
  add_fleet_device({std::move(added_tx), request, m, hp, endpoint});
  auto outcome = added.recv();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_EQ(outcome->kind, FleetDeviceEvent::Kind::added) << outcome->text;
  withdraw_bind_request(endpoint, n, hp, "green");

  auto snapshot = [&] {
    auto [tx, rx] = base::channel<MembershipSnapshot>();
    refresh_fleet_membership({std::move(tx), hp, endpoint, nullptr});
    auto s = rx.try_recv();
    EXPECT_TRUE(s.has_value());
    return s ? *s : MembershipSnapshot{};
  };
  auto s = snapshot();
  EXPECT_EQ(s.members, (std::vector<MembershipEntry>{{key_of(m), 1}, {key_of(n), 1}}));
  EXPECT_EQ(s.floor, 1);

  // M's grow wraps the unchanged key for N, who recovers it and pulls the fleet state.
  auto recover_n = [&] { return recover_fleet_key_from_fanout(endpoint, hp, n.ed25519(), handle_seed); };
  auto before = recover_n();
  ASSERT_TRUE(before.has_value()) << before.error();
  EXPECT_FALSE(before->has_value());
  grow_fanout_job(GrowJob{FleetJobContext{endpoint, hp, m.ed25519(), handle_seed, {}, make_in_flight_flag()},
                          minted->key});
  auto n_key = recover_n();
  ASSERT_TRUE(n_key.has_value()) << n_key.error();
  ASSERT_TRUE(n_key->has_value());
  EXPECT_TRUE(**n_key == minted->key);
  auto [pulled_tx, pulled] = base::channel<FleetStatePull>();
  pull_fleet_state_worker({std::move(pulled_tx), hp, **n_key, endpoint});
  auto n_state = pulled.try_recv();
  ASSERT_TRUE(n_state.has_value());
  ASSERT_TRUE(n_state->has_value()) << n_state->error().message;
  EXPECT_EQ(**n_state, state);

  // Both declare their bundles; the floor rises once every member holds all three schemes.
  ASSERT_TRUE(declare_key_bundle({endpoint, derived_keys(), hp}));
  EXPECT_EQ(snapshot().floor, 1);
  ASSERT_TRUE(declare_key_bundle({endpoint, new_device_keys(), hp}));
  s = snapshot();
  EXPECT_EQ(s.members, (std::vector<MembershipEntry>{{key_of(m), 7}, {key_of(n_full), 7}}));
  EXPECT_EQ(s.floor, 7);

  ASSERT_TRUE(set_fleet_lock(endpoint, m, hp, key_of(n), true));
  EXPECT_EQ(snapshot().locked, std::vector<Key32>{key_of(n)});
  EXPECT_EQ(set_fleet_lock(endpoint, n_full, hp, key_of(m), true).error(),
            "this device is locked out and holds no authority over the chain");
  ASSERT_TRUE(set_fleet_lock(endpoint, m, hp, key_of(n), false));
  s = snapshot();
  EXPECT_TRUE(s.locked.empty());
  EXPECT_EQ(s.floor, 7);
  // Every op after the floor rose carries all three signatures.
  EXPECT_EQ(service.fleet_chain(hp)->back().eggs.size(), 3u);
}

}  // namespace
}  // namespace zemk
