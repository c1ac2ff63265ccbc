// The fleet epoch this device held comes back with the resume, and the pong
// seal keys of its siblings hang on it again: under the epoch when a whole
// record is stored, under the identity seed when none is.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "reference_blake3.hpp"
#include "resume_fixture.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;


class ResumeEpoch : public Resume {
 protected:
  // Every job the seal worker holds has run (the pong keys it derives are in the table).
  static void finish_seal_jobs(const qorvat::app::AppState& app) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    if (app.seal_worker.post([done] { done->set_value(); })) ran.wait();
  }
  void SetUp() override {
    Resume::SetUp();
    types::Contact laptop;
    laptop.sibling = true;
    laptop.pubkey = kLaptop;
    laptop.id = types::sibling_party_id(kLaptop);
    laptop.identity_key = laptop.id;
    laptop.identity_hash = filled(0x03);
    stored(laptop);
  }
  void store_epoch(base::ByteView record) { ASSERT_TRUE(h.vault->put(h.vault->named_key("fleet_epoch"), record)); }
  // The key our pongs to the laptop are sealed with, as the network thread reads it.
  std::optional<Key> laptop_seal() {
    finish_seal_jobs(*app);
    network::status::KeyedMap& table = *app->services->device_tables().pong_seal_keys;
    std::lock_guard lock(table.mu);
    return network::status::keyed_map_get(table.map, kLaptop);
  }
  // The seal key over `value` and the two device keys, lower first.
  Key expected_seal(const char* context, const Key& value) {
    const Key ours = app->services->device_keys()->ed25519_public_key();
    const auto [low, high] = std::minmax(ours, kLaptop);
    return testing::reference_derive_key(context, {value, low, high});
  }

  static constexpr Key kLaptop = [] {
    Key k{};
    k.fill(0xD1);
    return k;
  }();
};

TEST_F(ResumeEpoch, TheStoredEpochAndItsPredecessorComeBackAndThePongKeysHangOnIt) {
  const Key current = filled(0xE9), previous = filled(0xE8);
  const auto record = sync::encode_epoch_state(9, current, ::zemk::FleetEpochSeal{8, base::Secret<32>(previous)});
  store_epoch(base::ByteView(record.data(), record.size()));

  resume_now();
  ASSERT_TRUE(app->fleet_epoch_seal);
  EXPECT_EQ(app->fleet_epoch_seal->epoch, 9u);
  EXPECT_TRUE(app->fleet_epoch_seal->secret == base::Secret<32>(current));
  ASSERT_TRUE(app->fleet_epoch_previous);
  EXPECT_EQ(app->fleet_epoch_previous->epoch, 8u);
  EXPECT_TRUE(app->fleet_epoch_previous->secret == base::Secret<32>(previous));
  EXPECT_EQ(laptop_seal(), expected_seal("qorvat.pong.seal.sib.v1", current));
}

TEST_F(ResumeEpoch, WithoutAWholeRecordThereIsNoEpochAndThePongKeysStayOnTheSeed) {
  const auto whole = sync::encode_epoch_state(4, filled(0xE4), std::nullopt);
  struct Case {
    const char* what;
    std::optional<base::Bytes> record;
  } cases[] = {
      {"nothing stored", std::nullopt},
      {"one byte short", base::Bytes(whole.data(), whole.data() + whole.size() - 1)},
      {"epoch number 0", [&] {
         base::Bytes b(whole.data(), whole.data() + whole.size());
         std::fill_n(b.begin(), 8, 0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.record) store_epoch(*c.record);
    resume_now();
    EXPECT_FALSE(app->fleet_epoch_seal);
    EXPECT_FALSE(app->fleet_epoch_previous);
    EXPECT_EQ(laptop_seal(), expected_seal("qorvat.pong.seal.sib.v0", filled(0x01)));
  }
}

}  // namespace
}  // namespace qorvat::ui
