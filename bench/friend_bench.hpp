/*
 * Builds an in-memory application that a benchmark can start from with its conversation already
 * filled. The steps depend on one another: the seed is set first because our party id is derived
 * from it, and the chains need both party ids. The friend becomes contact 0, the index for which
 * the conversation is then materialised. The caller owns the result.
 */
#pragma once
// An application with one friend whose ceremony is complete: its chains hold
// the friend's lane (0x66…) and ours (0x77…), and its conversation holds `rows`
// text rows, every other one ours.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/testing/bytes.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::bench {

inline std::unique_ptr<ui::QorvatApp> app_with_friend(std::size_t rows) {
  using base::testing::filled;
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  types::Contact f;
  f.id = filled(0xA1);
  f.identity_key = filled(0xB1);
  f.pubkey = filled(0xF1);
  f.clutch_state = types::ClutchState::Complete;
  f.friendship_id = filled(0x31);
  app->contacts.push_back(f);
  const auto ours = *types::party_id(app->identity, false);
  auto c = types::make_friendship_chains(filled(0x31), {ours, f.identity_key}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  types::open_lane(c, filled(0x66), types::kCurrentEra);
  types::open_lane(c, filled(0x77), types::kCurrentEra);
  c.our_label = filled(0x77);
  // The key 0x31 repeats the contact's friendship_id, which ties the two together. The chains are
  // moved away here, so lanes and label are set before this line.
  app->friendships.emplace_back(filled(0x31), std::move(c));
  auto* conv = ui::materialize_conversation(*app, 0);
  conv->rows.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    conversation::MessageRow r;
    // Stamps rise by one per row from 1,000,000, so the rows are appended in time order.
    r.timestamp = static_cast<std::int64_t>(1'000'000 + i);
    r.is_outgoing = i % 2 == 0;
    r.content = "a message of an ordinary length, about fifty bytes";
    conv->rows.push_back(std::move(r));
  }
  return app;
}

}  // namespace qorvat::bench
