// Avatars between applications started the program's way, all against one
// in-process discovery service behind its HTTPS front: a friend's picture
// reaches the other's contact through the wall, a second picture replaces the
// first on the next fetch, and a sibling of the same identity adopts the newer
// wall copy in its start-up sync.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "farnu/jpeg_export.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Pin = std::array<std::uint8_t, 64>;

class AvatarPeers : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    clock.set_wall(base::system_clock().wall_now());  // the service checks stamps against its own time
  }
  void TearDown() override {
    held_.clear();
    PeerAppsTest::TearDown();
  }

  static types::Id32 hp_of(const Peer& p) { return filled(static_cast<std::uint8_t>(p.identity + 0x50)); }

  void starting(Peer& p) override {
    service_client::ServiceConfig config;
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    p.app->services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
  }
  // Signed in, a member of its identity's fleet at the service, its threads held.
  void started(Peer& p) override {
    ui::SessionRoots roots;
    roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(p.identity));
    roots.parts[ui::kIdentityBindingPart] = base::Secret<32>(filled(static_cast<std::uint8_t>(p.tag + 0x40)));
    roots.parts[ui::kHandleHashPart] = base::Secret<32>(hp_of(p));
    p.app->live_session = roots;
    if (!p.app->settings) p.app->settings.emplace(p.device);
    // The first device of an identity founds its fleet; a sibling only reads the wall here.
    if (!service.fleet_chain(hp_of(p))) {
      ASSERT_TRUE(::zemk::establish_fleet_membership(service.endpoint(), p.app->services->device_keys()->ed25519(),
                                                     hp_of(p), filled(p.identity)));
    }
    p.app->thread_starter = [this, app = p.app.get()](std::string name, std::function<void()> body) {
      held_.push_back({app, std::move(name), std::move(body)});
      return true;
    };
  }
  // Runs the oldest thread `p` started under `name`.
  bool run(Peer& p, std::string_view name) {
    const auto it = std::ranges::find_if(held_, [&](const Held& h) { return h.app == p.app.get() && h.name == name; });
    if (it == held_.end()) return false;
    auto body = std::move(it->body);
    held_.erase(it);
    body();
    return true;
  }

  base::Bytes jpeg(std::uint32_t side, std::int32_t level) {
    const std::vector<std::int32_t> samples(std::size_t{side} * side * 3, level);
    auto path = farnu::encode_view_jpeg(samples, side, side, false, 0.0f, root() / "pick.jpg");
    EXPECT_TRUE(path) << path.error();
    std::ifstream in(*path, std::ios::binary);
    base::Bytes out{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(*path);
    return out;
  }
  // `p` picks a grey picture; its worker runs; its pin afterwards.
  Pin pick(Peer& p, std::int32_t level) {
    clock.advance(std::chrono::seconds(1));
    ui::on_avatar_picked(*p.app, jpeg(64, level));
    EXPECT_TRUE(run(p, "avatar-picker"));
    (void)p.app->tick(p.ctx);
    return ui::profile_avatar_pin(*p.app).value_or(Pin{});
  }
  // `viewer`'s contact of `friend_` learns its pin (as its contact record brings
  // it) and fetches; the picture shown for it afterwards.
  std::optional<base::Bytes> fetch(Peer& viewer, const Peer& friend_, const Pin& pin) {
    const auto it = std::ranges::find_if(viewer.app->contacts, [&](const types::Contact& c) { return c.pubkey == friend_.device; });
    if (it == viewer.app->contacts.end()) return std::nullopt;
    it->identity_signature = pin;
    it->avatar.reset();
    viewer.app->pinned_avatars_fetched.clear();
    const std::size_t index = static_cast<std::size_t>(it - viewer.app->contacts.begin());
    ui::sync::spawn_pinned_avatar_fetch(*viewer.app, index);
    if (!run(viewer, "")) return std::nullopt;
    (void)tick_until({&viewer}, [&] { return viewer.app->contacts[index].avatar.has_value(); });
    return viewer.app->contacts[index].avatar;
  }

  struct Held {
    const ui::QorvatApp* app;
    std::string name;
    std::function<void()> body;
  };
  ::zemk::testing::FakeZemkService service;
  service_client::testing::TestCa ca{"avatar peers CA"};
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"})};
  std::vector<Held> held_;
  Peer x, y, sibling;
};

TEST_F(AvatarPeers, AFriendsPictureArrivesThroughTheWallAndASecondOneReplacesIt) {
  start_friends(x, y);
  const Pin first = pick(x, 60000);
  ASSERT_TRUE(x.app->self_avatar);
  const auto seen = fetch(y, x, first);
  ASSERT_TRUE(seen) << "the friend's picture shows after the fetch";
  EXPECT_EQ(seen->size(), 256u * 256u * 3u);
  EXPECT_TRUE(y.h.vault->get(storage::entry_key(storage::entry_names::avatar, x.party)).value()) << "cached";

  const Pin second = pick(x, 8000);
  ASSERT_NE(second, first);
  EXPECT_FALSE(service.avatar_slot(avatar::avatar_slot_text(first))) << "the old slot was deleted";
  const auto again = fetch(y, x, second);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *seen) << "the new picture replaces the cached one";
}

TEST_F(AvatarPeers, ASiblingAdoptsTheNewerWallCopyInItsStartUpSync) {
  start(x, 0x61);
  start(sibling, 0x63, x.identity);  // the same identity on another device
  const Pin pin = pick(x, 30000);
  ASSERT_TRUE(sibling.app->settings->set("profile.avatar_pin",
                                         qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(pin.begin(), pin.end())), 1));
  ASSERT_FALSE(sibling.app->self_avatar);
  ui::spawn_avatar_sync(*sibling.app);
  ASSERT_TRUE(run(sibling, "avatar-sync"));
  EXPECT_TRUE(tick_until({&sibling}, [&] { return sibling.app->self_avatar.has_value(); }));
  EXPECT_EQ(sibling.app->self_avatar->side, 256u);
  const std::array<std::uint8_t, 32> seed = filled(x.identity);
  EXPECT_TRUE(sibling.h.vault->get(storage::entry_key(storage::entry_names::avatar, seed)).value()) << "adopted";
  EXPECT_EQ(log_lines_starting("Avatar: ZEMK copy newer \u2014 adopted it (startup sync)").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
