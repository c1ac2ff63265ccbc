#pragma once
// The launch flow over a sandbox vault: an application with the handle box and
// its button, a scripted query worker (the test reads what was asked and
// answers in its place) and starters that record what they were asked to start.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {

class LaunchFlow : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(store);
    fresh_app();
  }
  // A new application over the same vault, with its widgets and recording starters.
  virtual void fresh_app() {
    if (app) app->lookup.query.reset();
    worker.reset();
    started.clear();
    app = testing::make_test_app(testing::services_with_keys(clock, h.vault));
    app->pair_words_box.emplace(app->hit_ids.next());
    app->attest_button.emplace(app->hit_ids.next(), "Attest");
    auto& s = app->launch_starters;
    s.join_by_pairing = [this](base::Sender<JoinResult> results, std::shared_ptr<std::atomic<bool>>,
                               std::string handle, std::optional<network::SessionRoots> hint) {
      started.push_back("join " + handle + (hint ? " with hint" : ""));
      join_senders.push_back(std::move(results));
    };
    s.fleet_lock_push = [this](const network::Key32&, const network::Key32& d) { started.push_back("lock " + std::to_string(d[0])); };
    s.fleet_unlock_push = [this](const network::Key32&, const network::Key32& d) { started.push_back("unlock " + std::to_string(d[0])); };
    s.settle_lock_markers = [this](std::vector<network::Key32>) { started.push_back("settle"); };
    s.fleet_fetch = [this](const network::Key32&) { started.push_back("fleet fetch"); };
    s.fleet_key_sync = [this] { started.push_back("key sync"); };
    app->fleet_seams.fleet_push = [this](AppState&) { started.push_back("fleet push"); };
    s.avatar_sync = [this] { started.push_back("avatar sync"); };
    s.declare_key_bundle = [this](std::shared_ptr<const zemk::DeviceSigner>, const network::Key32&) {
      started.push_back("declare");
    };
    s.fleet_subscription = [this](base::Sender<FleetEvent>, std::shared_ptr<std::atomic<bool>>,
                                  base::EventWake) { started.push_back("subscription"); };
  }
  void TearDown() override {
    app->lookup.query.reset();
    TickTest::TearDown();
  }
  // The sending ends the join starts handed out, oldest first.
  std::vector<base::Sender<JoinResult>> join_senders;

  // The query worker answers nothing by itself: the test reads its requests.
  void scripted_worker() {
    auto [query, ends] = network::HandleQuery::without_workers(network::kDefaultUdpPort);
    app->lookup.query = std::move(query);
    worker.emplace(std::move(ends));
  }
  std::optional<network::QueryRequest> asked() {
    auto request = worker->queries.try_recv();
    if (!request) return std::nullopt;
    return std::move(*request);
  }

  void type(std::string_view handle) {
    auto& box = *app->pair_words_box;
    box.chars.assign(handle.begin(), handle.end());
    box.advances.assign(box.chars.size(), 1.0f);
    box.caret = box.chars.size();
    box.anchor.reset();
  }
  std::string box_text() const { return app->pair_words_box->text(); }

  static network::SessionRoots probe_roots(std::uint8_t seed, std::uint8_t hash) {
    network::SessionRoots r;
    r.party_seed = base::testing::filled(seed);
    r.identity_seed = base::testing::filled(seed);
    r.handle_proof = base::testing::filled(hash);
    return r;
  }
  std::size_t count(std::string_view what) const { return static_cast<std::size_t>(std::ranges::count(started, what)); }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::optional<network::HandleQuery::WorkerEnds> worker;
  std::vector<std::string> started;
};

}  // namespace qorvat::ui
