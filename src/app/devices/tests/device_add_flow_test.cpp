// Adding a device from the add-device screen: a join request posted at the
// in-process discovery service while the screen is open is listed by the
// bind-request poller with its words and name, typed words bind the device,
// the finishing worker grows the fleet key's fan-out to it, and the screen
// moves to the Fleet page. Also each device-add result on its own, the drains
// step's batch, and the marks a listed request carries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "fleet_app_fixture.hpp"
#include "logging/log.hpp"
#include "qorvat/app/devices/bind_poller.hpp"
#include "qorvat/app/devices/bind_listing.hpp"
#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"
#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/app/devices/device_add_results.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/pair.hpp"
#include "zove/words.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using zemk::FleetDeviceEvent;

zemk::DeviceSigner joining_device(std::uint8_t seed) {
  return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(seed)));
}

// A listed request of device `fill` at time `t` (only what the list reads).
zemk::BindRequest listed_request(std::uint8_t fill, std::int64_t t) {
  zemk::BindRequest r;
  r.dk = filled(fill);
  r.t = t;
  return r;
}

FleetDeviceEvent device_event(FleetDeviceEvent::Kind kind, zemk::Key32 device = {}, std::string text = {}) {
  FleetDeviceEvent e;
  e.kind = kind;
  e.device = device;
  e.text = std::move(text);
  return e;
}

const Screen kFleetPage = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));

class DeviceAddFlow : public testing::FleetAppTest {
 protected:
  void TearDown() override {
    if (poller.joinable()) {
      devices::stop_bind_request_poller(*app);
      desk.notify("request", hp);  // the poller sees its stop flag once woken
      poller.join();
    }
    FleetAppTest::TearDown();
  }
  // Opens the add-device screen as the Fleet page's "Add device" does and
  // runs its bind-request poller on a thread. Between listings only the
  // service's notices wake it (never the time-out), and each pause is counted.
  void open_add_device() {
    app->bind_notices = std::shared_ptr<zemk::BindNotices>(&desk, [](zemk::BindNotices*) {});
    ASSERT_TRUE(start_pairing(*app, [this](base::Receiver<zemk::NoticeWake>& wake, std::chrono::nanoseconds) {
      {
        std::lock_guard lock(pause_mu);
        ++pauses;
      }
      pause_cv.notify_all();
      return wake.recv() ? zemk::WakeWait::woken : zemk::WakeWait::closed;
    }));
    ASSERT_EQ(held.size(), 1u);
    poller = std::thread(take_held());
  }
  // Waits until the poller has listed `n` times (posting or logging each) and pauses.
  void wait_for_pause(std::size_t n) {
    std::unique_lock lock(pause_mu);
    pause_cv.wait(lock, [&] { return pauses >= n; });
  }
  static constexpr auto kWake = static_cast<vimra::UserEvent>(devices::kDeviceAddWake);
  // Mints the fleet key this device holds, wrapped for itself only.
  zemk::FleetKey hold_fleet_key() {
    const zemk::DeviceSigner& me = *app->services->device_keys();
    auto minted = zemk::mint_fleet_key(service.endpoint(), hp, me.ed25519(),
                                       std::vector<zemk::Key32>{me.ed25519_public_key()}, handle_seed);
    EXPECT_TRUE(minted.has_value()) << minted.error();
    if (!minted) return {};
    app->services->fleet_key().set(minted->key);
    return minted->key;
  }
  bool logged(std::string_view text) const {
    const std::vector<std::string> lines = logging::read_log_texts();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }

  std::thread poller;
  std::mutex pause_mu;
  std::condition_variable pause_cv;
  std::size_t pauses = 0;
};

TEST_F(DeviceAddFlow, ADeviceAskingToJoinIsListedBoundFinishedAndTheFleetPageSaysSo) {
  const zemk::FleetKey fleet_key = hold_fleet_key();
  const zemk::DeviceSigner joining = joining_device(0x51);
  const zemk::Key32 dk = joining.ed25519_public_key();

  // The Fleet page's "Add device": the first listing finds nobody asking.
  open_add_device();
  wait_for_pause(1);
  tick();
  EXPECT_TRUE(app->join_candidates.empty());
  EXPECT_EQ(app->screen, Screen::add_device());

  // A second later the new device asks to join (the service takes a signed
  // listing once, so two listings need two instants); its notice has it listed here.
  clock.advance(std::chrono::seconds(1));
  const std::size_t wakes = proxy->count(kWake);
  ASSERT_TRUE(zemk::send_bind_request(service.endpoint(), joining, handle_seed, hp, filled(0x99), clock));
  wait_for_pause(2);
  EXPECT_GT(proxy->count(kWake), wakes) << "the listing wakes the event loop";
  tick();
  ASSERT_EQ(app->join_candidates.size(), 1u);
  EXPECT_EQ(app->join_candidates[0].dk, dk);
  const std::string words = zemk::pair_words(dk, handle_seed);
  const std::string name = zemk::device_name_words(dk, handle_seed);
  ASSERT_EQ(app->join_words.size(), 1u);
  EXPECT_EQ(app->join_words[0].name, name);
  EXPECT_EQ(app->join_words[0].words, zove::split_typed_words(words));
  EXPECT_EQ(app->add_device_status, "Type the words shown on the new device");

  // The words shown on the new device, typed here, bind it.
  app->pair_words_box->replace_text(words);
  tick();
  EXPECT_EQ(app->add_device_status, "Words match \u2014 adding\u2026");
  ASSERT_EQ(held.size(), 1u);
  run_held();
  const std::vector<zemk::Key32> members = service.fleet_members(hp);
  EXPECT_NE(std::find(members.begin(), members.end(), dk), members.end());

  app->redraw_asks.clear();
  tick();
  EXPECT_TRUE(app->device_bound);
  EXPECT_EQ(app->bound_device, dk);
  EXPECT_EQ(app->add_device_status, "Finishing\u2026") << "typed words finish at once";
  EXPECT_TRUE(app->device_add_busy);
  EXPECT_NE(std::find(app->redraw_asks.begin(), app->redraw_asks.end(), redraw_code::kDeviceAddResult),
            app->redraw_asks.end());
  ASSERT_EQ(held.size(), 1u) << "the finishing worker";

  // Before the fan-out grows the new device has no wrap; after, it opens the same key.
  auto recovered = zemk::recover_fleet_key_from_fanout(service.endpoint(), hp, joining.ed25519(), handle_seed);
  ASSERT_TRUE(recovered.has_value()) << recovered.error();
  EXPECT_FALSE(recovered->has_value());
  run_held();
  recovered = zemk::recover_fleet_key_from_fanout(service.endpoint(), hp, joining.ed25519(), handle_seed);
  ASSERT_TRUE(recovered.has_value()) << recovered.error();
  ASSERT_TRUE(recovered->has_value());
  EXPECT_TRUE(**recovered == fleet_key);

  tick();
  EXPECT_EQ(app->screen, kFleetPage);
  EXPECT_EQ(app->status_notice, "Device added \u221a");
  EXPECT_TRUE(app->add_device_status.empty());
  EXPECT_FALSE(app->device_bound);
  EXPECT_FALSE(app->device_add_busy);
  EXPECT_TRUE(app->join_candidates.empty());
  EXPECT_TRUE(app->pair_words_box->text().empty());
  tick();
  EXPECT_EQ(app->status_notice, "Device added \u221a") << "the notice stays on the Fleet page";

  // The refresh of our own fleet that the finished add started folds the
  // grown chain: the page lists the new device while the notice still shows.
  const auto listed = [&] {
    const std::vector<sync::FleetPageRow> rows = sync::fleet_page_rows(*app);
    return std::ranges::any_of(rows, [&](const sync::FleetPageRow& r) { return r.device == dk && !r.this_device; });
  };
  EXPECT_FALSE(listed()) << "not before the fold answered";
  while (!held.empty() && !listed()) {
    run_held();
    tick();
  }
  EXPECT_TRUE(listed());
  EXPECT_EQ(app->status_notice, "Device added \u221a");
}

TEST_F(DeviceAddFlow, TheAddDeviceScreensPollerIsWokenByTheServicesRequestNotices) {
  // No notice source set here: the poller opens the service's own notice socket.
  std::atomic<std::size_t> woken{0};
  ASSERT_TRUE(start_pairing(*app, [&](base::Receiver<zemk::NoticeWake>& wake, std::chrono::nanoseconds) {
    {
      std::lock_guard lock(pause_mu);
      ++pauses;
    }
    pause_cv.notify_all();
    if (!wake.recv()) return zemk::WakeWait::closed;
    ++woken;
    return zemk::WakeWait::woken;
  }));
  ASSERT_TRUE(app->bind_notices);
  ASSERT_EQ(held.size(), 1u);
  poller = std::thread(take_held());
  wait_for_pause(1);
  ASSERT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 1; }));

  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(zemk::send_bind_request(service.endpoint(), joining_device(0x55), handle_seed, hp, filled(0x99), clock));
  notices.push_notice("request", hp);
  wait_for_pause(2);
  EXPECT_EQ(woken.load(), 1u) << "the second listing came from the notice";
  tick();
  ASSERT_EQ(app->join_candidates.size(), 1u);
  EXPECT_EQ(app->join_candidates[0].dk, joining_device(0x55).ed25519_public_key());

  // Leaving the screen ends the watch: its socket at the service closes.
  devices::stop_bind_request_poller(*app);
  notices.push_notice("request", hp);
  poller.join();
  EXPECT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 0; }));
}

TEST_F(DeviceAddFlow, AFailedListingIsLoggedAndTheNextNoticeListsAgain) {
  service.refuse_next("bindreq_list", "unavailable", "maintenance");
  open_add_device();
  wait_for_pause(1);
  tick();
  EXPECT_TRUE(app->join_candidates.empty());
  EXPECT_TRUE(logged("FLEET: bindreq list failed: zemk bindreq_list unavailable: maintenance"));
  ASSERT_TRUE(zemk::send_bind_request(service.endpoint(), joining_device(0x54), handle_seed, hp, filled(0x99), clock));
  wait_for_pause(2);
  tick();
  EXPECT_EQ(app->screen, Screen::add_device());
  ASSERT_EQ(app->join_candidates.size(), 1u);
  EXPECT_EQ(app->join_candidates[0].dk, joining_device(0x54).ed25519_public_key());
}

TEST_F(DeviceAddFlow, EachResultSetsTheStatusAndOnlyATypedBindFinishesAtOnce) {
  const zemk::Key32 dk = filled(0x61);
  const std::string name = zemk::device_name_words(dk, handle_seed);
  struct Case {
    const char* what;
    FleetDeviceEvent result;
    bool from_request;
    std::string status;
    bool busy;
    std::size_t workers;
  };
  const std::vector<Case> cases = {
      {"bound from a listed request", device_event(FleetDeviceEvent::Kind::added, dk), true,
       "Bound " + name + " \u2014 did it turn green?", false, 0},
      {"bound by typed words", device_event(FleetDeviceEvent::Kind::added, dk), false, "Finishing\u2026", true, 1},
      {"a failure", device_event(FleetDeviceEvent::Kind::failed, {}, "fleet add: lost too many extension races"),
       false, "Error: fleet add: lost too many extension races", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    held.clear();
    app->device_bound = false;
    app->device_add_busy = true;
    app->device_add_from_request = c.from_request;
    devices::apply_device_add_result(*app, c.result);
    EXPECT_EQ(app->add_device_status, c.status);
    EXPECT_EQ(app->device_add_busy, c.busy);
    EXPECT_EQ(held.size(), c.workers);
  }
}

TEST_F(DeviceAddFlow, FinishingTwiceStartsOneWorker) {
  app->device_add_from_request = true;
  devices::apply_device_add_result(*app, device_event(FleetDeviceEvent::Kind::added, filled(0x62)));
  ASSERT_TRUE(held.empty()) << "a listed device finishes by itself";
  app->dispatch_seams.finish_device_add(*app);
  app->dispatch_seams.finish_device_add(*app);
  EXPECT_EQ(held.size(), 1u) << "the second press sees the attempt busy";
  EXPECT_TRUE(app->device_add_busy);
  EXPECT_EQ(app->add_device_status, "Finishing\u2026");
}

TEST_F(DeviceAddFlow, WithoutTheFleetKeyFinishingFailsWithTheReason) {
  app->device_add_from_request = false;
  devices::apply_device_add_result(*app, device_event(FleetDeviceEvent::Kind::added, filled(0x63)));
  ASSERT_EQ(held.size(), 1u);
  run_held();
  tick();
  EXPECT_EQ(app->add_device_status,
            "Error: This device doesn't hold the fleet key yet \u2014 do this from another of your devices.");
  EXPECT_FALSE(app->device_add_busy);
  EXPECT_TRUE(app->device_bound) << "the attempt stays bound; Finish may be pressed again";
}

TEST_F(DeviceAddFlow, ABatchTakenWholeIsAppliedAfterTheAddDroppedTheChannel) {
  app->screen = Screen::add_device();
  base::Sender<FleetDeviceEvent> old_tx = app->device_add_results.tx;
  ASSERT_TRUE(old_tx.send(device_event(FleetDeviceEvent::Kind::rewrapped)));
  ASSERT_TRUE(old_tx.send(device_event(FleetDeviceEvent::Kind::failed, {}, "late")));
  app->redraw_asks.clear();
  EXPECT_TRUE(devices::drain_device_add_results(*app));
  EXPECT_EQ(app->screen, kFleetPage);
  EXPECT_EQ(app->add_device_status, "Error: late") << "the second result of the batch is still applied";
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kDeviceAddResult});
  EXPECT_FALSE(old_tx.send(device_event(FleetDeviceEvent::Kind::failed, {}, "lost")))
      << "what the old channel's workers send now is lost";
  EXPECT_FALSE(devices::drain_device_add_results(*app));
}

TEST_F(DeviceAddFlow, AFinishedAddRefreshesOurFleetButWithoutAVaultStartsNoPostBindWork) {
  ASSERT_EQ(app->services->store_for_identity(), nullptr);
  std::vector<std::vector<std::array<std::uint8_t, 32>>> refreshed;
  app->fleet_refresh = [&](std::vector<std::array<std::uint8_t, 32>> hashes) { refreshed.push_back(std::move(hashes)); };
  int post_bind = 0;
  app->start_post_bind = [&](AppState&, std::vector<zemk::RosterRow>) { ++post_bind; };
  devices::apply_device_add_result(*app, device_event(FleetDeviceEvent::Kind::rewrapped));
  EXPECT_EQ(post_bind, 0);
  EXPECT_EQ(refreshed, (std::vector<std::vector<std::array<std::uint8_t, 32>>>{{hp}})) << "our own identity";
  EXPECT_EQ(app->status_notice, "Device added \u221a");
}

TEST_F(DeviceAddFlow, ASeenOnNetworkEntryMarksItsRequestForUnderThirtySeconds) {
  struct Case {
    std::chrono::milliseconds age;  // negative: heard "after" now
    bool marked;
  };
  const std::vector<Case> cases = {{std::chrono::milliseconds(29'900), true},
                                   {std::chrono::milliseconds(30'000), false},
                                   {std::chrono::milliseconds(-5'000), true}};
  clock.advance(std::chrono::minutes(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age.count());
    const auto now = clock.monotonic_now();
    app->on_network = {{filled(0x71), now - c.age}};
    devices::apply_bind_requests(*app, {listed_request(0x72, 1), listed_request(0x71, 2)});
    ASSERT_EQ(app->nearby_devices.size(), 2u);
    EXPECT_EQ(app->nearby_devices[0].key, filled(0x71));
    EXPECT_EQ(app->nearby_devices[0].lan_seen, c.marked);
    EXPECT_FALSE(app->nearby_devices[1].lan_seen);
    EXPECT_EQ(app->on_network.size(), c.marked ? 1u : 0u) << "an entry 30 s old is pruned";
  }
}

TEST_F(DeviceAddFlow, AHeardBeaconMarksOnlyTheRequestWhoseTagItCarries) {
  const zemk::BindRequest near = listed_request(0x73, 1'000);
  const zemk::BindRequest far = listed_request(0x74, 1'000);
  // What the joining device's beacon carries, keyed by our handle proof.
  app->services->pairing().add_heard(zemk::ble_beacon_tag(hp, near.dk, static_cast<std::uint64_t>(near.t)));
  // The same device under another request time, and a tag under another identity.
  app->services->pairing().add_heard(zemk::ble_beacon_tag(hp, far.dk, 999));
  app->services->pairing().add_heard(zemk::ble_beacon_tag(filled(0x04), far.dk, 1'000));
  devices::apply_bind_requests(*app, {near, far});
  ASSERT_EQ(app->nearby_devices.size(), 2u);
  EXPECT_TRUE(app->nearby_devices[0].beacon_seen);
  EXPECT_FALSE(app->nearby_devices[1].beacon_seen);
}

TEST_F(DeviceAddFlow, AListingOffersTheNewestSixtyFourRequestsNewestFirst) {
  std::vector<zemk::BindRequest> requests;
  for (int i = 0; i < 70; ++i) requests.push_back(listed_request(static_cast<std::uint8_t>(i + 1), 100 + (i * 37) % 70));
  devices::apply_bind_requests(*app, requests);
  ASSERT_EQ(app->join_candidates.size(), 64u);
  ASSERT_EQ(app->join_words.size(), 64u);
  ASSERT_EQ(app->nearby_devices.size(), 64u);
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(app->join_candidates[i].t, 169 - static_cast<std::int64_t>(i));
    EXPECT_EQ(app->nearby_devices[i].key, app->join_candidates[i].dk);
    EXPECT_EQ(app->join_words[i].name, zemk::device_name_words(app->join_candidates[i].dk, handle_seed));
  }
}

TEST_F(DeviceAddFlow, ANearbyRowStartsTheDeviceItShows) {
  std::vector<zemk::Key32> adding;
  app->spawners.device_add = [&](AppState&, zemk::BindRequest request) { adding.push_back(request.dk); };
  app->screen = Screen::add_device();
  devices::apply_bind_requests(*app, {listed_request(0x75, 2), listed_request(0x76, 1)});
  ASSERT_EQ(app->join_candidates[1].dk, filled(0x76));
  app->nearby_devices[1].lan_seen = true;  // only the second is drawn, as row 0
  press_nearby_row(*app, 0, ctx);
  EXPECT_EQ(adding, std::vector<zemk::Key32>{filled(0x76)});
  EXPECT_TRUE(app->device_add_busy);
  EXPECT_TRUE(app->device_add_from_request);
  press_nearby_row(*app, 0, ctx);
  EXPECT_EQ(adding.size(), 1u) << "no second attempt while one is busy";
}

}  // namespace
}  // namespace qorvat::ui
