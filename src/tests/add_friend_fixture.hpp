#pragma once
// Adding a friend from the Ready screen's search field: an application with the
// field, a vault, the relay pipe up, a scripted search worker (the test reads
// what was asked and answers in its place) and a count of fleet pushes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "oxq/handle_hash.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/peers/search_field.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {

class AddFriendFixture : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(base::testing::filled(0x02)));
    app = testing::make_test_app(testing::services_with_keys(clock, h.vault));
    app->storage = h.vault;
    app->search_box.emplace(app->hit_ids.next());
    app->services->relay_pipe_live()->store(true);
    app->fleet_seams.fleet_push = [this](AppState&) { ++fleet_pushes; };
    app->fleet_refresh = [this](std::vector<std::array<std::uint8_t, 32>> hashes) { refreshed.push_back(hashes); };
    fresh_worker();
  }
  // A new scripted search worker in place of the last.
  void fresh_worker() {
    auto [query, ends] = network::HandleQuery::without_workers(network::kDefaultUdpPort);
    app->lookup.query = std::move(query);
    worker.emplace(std::move(ends));
  }
  void TearDown() override {
    app->lookup.query.reset();
    app.reset();
    TickTest::TearDown();
  }

  void type(std::string_view handle) {
    auto& box = *app->search_box;
    box.chars.assign(handle.begin(), handle.end());
    box.advances.assign(box.chars.size(), 1.0f);
    box.caret = box.chars.size();
    box.anchor.reset();
  }
  std::string field() const { return app->search_box->text(); }

  // Signed in as `handle`: the session's seed is its handle seed, its handle proof `proof`.
  void sign_in_as(std::string_view handle, std::uint8_t proof = 0xA0) {
    const oxq::HandleSeed seed = oxq::handle_seed(handle);
    SessionRoots roots;
    roots.parts[kIdentitySeedPart] = base::Secret<32>(seed);
    roots.parts[kIdentityBindingPart] = base::Secret<32>(base::testing::filled(0x02));
    roots.parts[kHandleHashPart] = base::Secret<32>(base::testing::filled(proof));
    app->live_session = std::move(roots);
    app->identity.user_identity_seed = base::Secret<32>(seed);
  }

  // The handles the search worker was asked for, oldest first.
  std::vector<std::string> searched() {
    std::vector<std::string> out;
    while (auto h = worker->searches.try_recv()) out.push_back(*h);
    return out;
  }

  // A search hit for `handle` with the handle proof `proof` and the device key `device`.
  static network::SearchHit hit(std::string handle, std::uint8_t proof, std::uint8_t device) {
    network::SearchHit found;
    found.handle = std::move(handle);
    found.addr = network::SocketAddr::v4({192, 0, 2, 7}, 4383);
    found.handle_hash = base::testing::filled(proof);
    found.device_key = base::testing::filled(device);
    return found;
  }

  yelb::MemoryVaultHandle h;
  std::optional<network::HandleQuery::WorkerEnds> worker;
  int fleet_pushes = 0;
  std::vector<std::vector<std::array<std::uint8_t, 32>>> refreshed;
};

}  // namespace qorvat::ui
