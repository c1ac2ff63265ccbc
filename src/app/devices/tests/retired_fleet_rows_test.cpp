// The Fleet page's retired rows: the devices once in our fleet chain that are
// no longer members, fetched from the in-process discovery service on a thread
// of their own and shown only once the drains step takes the answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "logging/log.hpp"
#include "qorvat/app/devices/fleet_device_ops.hpp"
#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_sign.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using zemk::FleetOpKind;

// Sets the kind and the device and leaves the rest at its defaults. Such an op is unsigned and
// linked to nothing, which will do for a function that is handed a plain list, but not for a chain
// put to the service.
zemk::FleetOp op_on(FleetOpKind kind, std::uint8_t device) {
  zemk::FleetOp op;
  op.kind = kind;
  op.device = filled(device);
  return op;
}

// Members are passed in beside the chain, and the result is the devices the chain added minus
// those members. In the third case the devices are added in the order 1, 3, 2, 3; dropping the
// repeat and member 1 leaves 3, 2. Genesis counts as adding its device, so device 1 is retired in
// the second case.
TEST(RetiredDevices, EveryDeviceOnceAddedAndNoLongerAMemberOnceInChainOrder) {
  struct Case {
    const char* what;
    std::vector<zemk::FleetOp> chain;
    std::vector<std::uint8_t> members;
    std::vector<std::uint8_t> retired;
  };
  const std::vector<Case> cases = {
      {"all still members",
       {op_on(FleetOpKind::genesis, 1), op_on(FleetOpKind::add, 2)}, {1, 2}, {}},
      {"the genesis device left",
       {op_on(FleetOpKind::genesis, 1), op_on(FleetOpKind::add, 2), op_on(FleetOpKind::remove, 1)}, {2}, {1}},
      {"added twice, listed once, in the order first added",
       {op_on(FleetOpKind::genesis, 1), op_on(FleetOpKind::add, 3), op_on(FleetOpKind::add, 2),
        op_on(FleetOpKind::remove, 3), op_on(FleetOpKind::add, 3), op_on(FleetOpKind::remove, 3),
        op_on(FleetOpKind::remove, 2)},
       {1}, {3, 2}},
      {"ops that add nobody name no device",
       {op_on(FleetOpKind::genesis, 1), op_on(FleetOpKind::lock, 4), op_on(FleetOpKind::declare, 5),
        op_on(FleetOpKind::checkpoint, 6)},
       {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zemk::Key32> members, want;
    for (std::uint8_t m : c.members) members.push_back(filled(m));
    for (std::uint8_t r : c.retired) want.push_back(filled(r));
    // Comparing vectors checks the order too, so 2, 3 would fail the third case.
    EXPECT_EQ(devices::retired_devices_of(c.chain, members), want);
  }
}

// Builds a real signed chain at the service, so the fetch under test reads what actual adds and
// removals leave behind. A failed ASSERT in the helpers leaves the helper alone; the calling test
// goes on.
class RetiredFleetRows : public testing::FleetAppTest {
 protected:
  // Adds `device` to our fleet at the service through its join request, as
  // this device would.
  void add_to_fleet(const zemk::DeviceSigner& device) {
    const zemk::DeviceSigner& me = *app->services->device_keys();
    ASSERT_TRUE(zemk::send_bind_request(service.endpoint(), device, handle_seed, hp, filled(0x99), clock));
    // Moves the listing to a later instant than the request it is to find.
    clock.advance(std::chrono::seconds(1));
    auto listed = zemk::list_bind_requests(service.endpoint(), me, hp,
                                           zemk::bind_identity_key(handle_seed).public_key(), clock);
    ASSERT_TRUE(listed.has_value()) << listed.error();
    // Picks this device's own request by key, since the listing may hold others.
    auto it = std::find_if(listed->begin(), listed->end(),
                           [&](const zemk::BindRequest& r) { return r.dk == device.ed25519_public_key(); });
    ASSERT_NE(it, listed->end());
    auto [tx, rx] = base::channel<zemk::FleetDeviceEvent>();
    // Called directly on the test's thread, so the outcome is already in the channel when it
    // returns and `try_recv` needs no wait.
    zemk::add_fleet_device(zemk::AddDeviceState{std::move(tx), *it, me, hp, service.endpoint(), &clock});
    auto added = rx.try_recv();
    ASSERT_TRUE(added.has_value());
    ASSERT_EQ(added->kind, zemk::FleetDeviceEvent::Kind::added) << added->text;
  }
  // `device` leaves the fleet by its own signed removal.
  void leave_fleet(const zemk::DeviceSigner& device) {
    std::vector<zemk::FleetOp> chain = service.fleet_chain(hp).value_or(std::vector<zemk::FleetOp>{});
    // Guards `chain.back()` below, which must not be called on an empty chain.
    ASSERT_FALSE(chain.empty());
    const zemk::Key32 key = device.ed25519_public_key();
    // The new op carries the hash of the op before it. That hash is taken while the arguments are
    // built, so `back()` is still the old end of the chain. The leaving device is both signer and
    // subject, and the whole chain is then put back, not just the new op.
    chain.push_back(zemk::sign_fleet_op(device, hp, zemk::fleet_op_hash(chain.back()), FleetOpKind::remove, key,
                                        qxd::OrvenTime::now(clock), key, zemk::Key32{}, std::nullopt, std::nullopt,
                                        std::nullopt, 1));
    ASSERT_TRUE(zemk::put_fleet_chain(service.endpoint(), chain, clock).has_value());
  }
  bool logged(std::string_view text) const {
    const std::vector<std::string> lines = logging::read_log_texts();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }
};

TEST_F(RetiredFleetRows, TheFetchNeverHoldsUpATickAndItsRowsArriveThroughTheDrains) {
  const zemk::DeviceSigner gone = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x81)));
  // A device that stays a member, to show that being added is not enough to be listed.
  const zemk::DeviceSigner stays = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x82)));
  add_to_fleet(gone);
  add_to_fleet(stays);
  leave_fleet(gone);

  // A row left from an earlier visit, for a device that is not in the chain, so it can't come back
  // with the answer.
  app->retired_devices = {filled(0x83)};
  // The first press arms the release and does not yet confirm it, hence false. The fetch has to
  // disarm it along with the old rows.
  ASSERT_FALSE(app->fleet_page.release_armed.press(filled(0x83)));
  // Counted after the chain is built, so that fetches made by the set-up don't blur the
  // comparison.
  const std::size_t fetches = service.count("fleet_get");
  app->input_seams.fetch_retired_fleet_rows(*app);
  EXPECT_TRUE(app->retired_devices.empty()) << "the last visit's rows go at once";
  EXPECT_FALSE(app->fleet_page.release_armed.is_armed());
  ASSERT_EQ(held.size(), 1u) << "the fetch runs on a thread of its own";
  // Two ticks while the fetch is still held: neither may ask the service itself nor show rows
  // early.
  tick();
  tick();
  EXPECT_EQ(service.count("fleet_get"), fetches) << "no tick asks the service";
  EXPECT_TRUE(app->retired_devices.empty()) << "no rows before the answer";

  // The thread asks and leaves its answer waiting; the tick below is what moves it into
  // `retired_devices`.
  run_held();
  EXPECT_GT(service.count("fleet_get"), fetches) << "the fetch's own thread asked";
  app->redraw_asks.clear();
  tick();
  EXPECT_EQ(app->retired_devices, (std::vector<std::array<std::uint8_t, 32>>{gone.ed25519_public_key()}));
  EXPECT_NE(std::find(app->redraw_asks.begin(), app->redraw_asks.end(), redraw_code::kDeviceAddResult),
            app->redraw_asks.end());
}

// Three visits over one unchanged chain: the device is hidden by its settings row, then by a
// refused fetch, and finally shown.
TEST_F(RetiredFleetRows, ReleasedDevicesAndFailedFetchesShowNoRows) {
  const zemk::DeviceSigner gone = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x84)));
  add_to_fleet(gone);
  leave_fleet(gone);
  const zemk::Key32 key = gone.ed25519_public_key();

  // Its hardware released: the settings say so, and the row stays hidden.
  app->settings.emplace();
  // The row's name ends in the device key in hex, which ties the release to this one device.
  app->settings->globals.push_back(storage::GlobalsRow{"fleet.released." + base::to_hex(key),
                                                       qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.begin(), key.end())),
                                                       1, false});
  app->input_seams.fetch_retired_fleet_rows(*app);
  run_held();
  tick();
  EXPECT_TRUE(app->retired_devices.empty());
  // Tells a hidden row from a failed fetch, as both leave the list empty. It has to stay ahead of
  // the refusal below, which logs this very text.
  EXPECT_FALSE(logged("FLEET: retired fetch failed"));

  // The service refuses: the log says why, and this visit shows no rows.
  app->settings->globals.clear();
  // Refuses a single request, so the third fetch gets through without any reset.
  service.refuse_next("fleet_get", "unavailable", "maintenance");
  app->input_seams.fetch_retired_fleet_rows(*app);
  run_held();
  tick();
  EXPECT_TRUE(app->retired_devices.empty());
  EXPECT_TRUE(logged("FLEET: retired fetch failed (zemk fleet_get unavailable: maintenance) \u2014 rows hidden this visit"));

  // Fetched again, it is listed.
  app->input_seams.fetch_retired_fleet_rows(*app);
  run_held();
  tick();
  // The same chain now yields the device, which proves that the two empty lists above came from
  // the settings row and the refusal.
  EXPECT_EQ(app->retired_devices, (std::vector<std::array<std::uint8_t, 32>>{key}));
}

}  // namespace
}  // namespace qorvat::ui
