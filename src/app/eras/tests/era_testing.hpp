#pragma once
// One application holding a friend (label 31313131) and their friendship at
// era 4, whose sends are recorded (accepted unless a test says no); era rows
// are handled as the receive path hands them over, their KEM halves run on the
// braid worker and are taken back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing::era_app {

using base::testing::filled;
using conversation::ControlValue;
using conversation::ParsedPackage;
namespace era = ui::era;

inline constexpr std::uint64_t kIndex = 4;

inline std::string hex8(std::uint32_t v) {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", v);
  return out;
}
inline std::string nonce4(const types::Id32& n) { return base::to_hex(base::ByteView(n).first(4)); }

// The initiator's material for era 5 from our era, and a responder's answer to it: made once.
struct Material {
  types::EraEphemeral ratchet;
  types::EraEncapsulation answer;
};
inline const Material& material() {
  static const Material m = [] {
    types::EraEphemeral e = crypto::clutch::generate_era_ephemerals(kIndex + 1, types::era_tag_of_key(filled(0x51)));
    auto enc = crypto::clutch::encapsulate_era_fresh(e.public_keys, e.set);
    return Material{std::move(e), std::move(*enc)};
  }();
  return m;
}

class EraAppTest : public base::testing::SandboxTest {
 public:
  void SetUp() override {
    SandboxTest::SetUp();
    fresh();
  }
  // A new application holding the friend and the friendship at era 4.
  void fresh() {
    app.reset();
    sent.clear();
    accept = true;
    logging::clear_log();
    app = make_test_app(services_with_keys(clock));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    const types::Id32 ours = *types::party_id(app->identity, false);
    types::Contact c;
    c.id = filled(0x21);
    c.identity_key = filled(0xE0);
    c.identity_hash = filled(0x31);
    c.pubkey = filled(0x41);
    c.friendship_id = filled(0x3D);
    c.clutch_state = types::ClutchState::Complete;
    c.era_cap = true;
    app->contacts.push_back(c);
    std::vector<types::Id32> parties{ours, c.identity_key};
    std::ranges::sort(parties);
    auto chains = types::make_friendship_chains(filled(0x3D), parties, {}, {}, {}, {}, {});
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
    chains.history_key = types::Key32(std::span<const std::uint8_t, 32>(filled(0x52)));
    chains.era_index = kIndex;
    app->friendships.emplace_back(filled(0x3D), std::move(chains));
    app->messaging.send = [this](ui::AppState&, std::size_t, const ui::ChatMessage& m) {
      sent.push_back(m);
      return accept;
    };
  }
  void TearDown() override {
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  types::FriendshipChains& chains() { return app->friendships[0].second; }
  types::Contact& peer() { return app->contacts[0]; }
  std::uint32_t our_tag() { return *types::era_tag(chains()); }

  // The row handled, its job (if any) run on the braid worker and taken back.
  void deliver(const ControlValue& row, const ParsedPackage& package) {
    era::handle_era_row(*app, 0, row, package);
    std::promise<void> ran;
    ASSERT_TRUE(app->braid_worker.post([&ran] { ran.set_value(); }));
    ran.get_future().wait();
    era::take_era_steps(*app);
  }

  static ParsedPackage with_keys(const types::EraKeyMaterial& keys) {
    ParsedPackage p;
    p.era_keys = era::package_keys(keys);
    return p;
  }
  ControlValue init_row() {
    const types::EraEphemeral& e = material().ratchet;
    return ControlValue{.tag = era::kEraControlTag, .sub_kind = era::kEraInit, .nonce = e.nonce, .num = kIndex + 1,
                        .ctl_tag = our_tag(), .set = e.set};
  }
  ControlValue resp_row() {
    const types::EraEphemeral& e = material().ratchet;
    return ControlValue{.tag = era::kEraControlTag, .sub_kind = era::kEraResp, .nonce = e.nonce, .num = kIndex + 1,
                        .ctl_tag = our_tag()};
  }
  ControlValue nudge_row(std::uint32_t tag) {
    return ControlValue{.tag = era::kEraControlTag, .sub_kind = era::kEraNudge, .ctl_tag = tag};
  }
  void retire(std::uint8_t key_byte, bool heavy) {
    types::RetiredEra r;
    r.root = types::Key32(std::span<const std::uint8_t, 32>(filled(key_byte)));
    r.index = kIndex - 1;
    r.tag = types::era_tag_of_key(filled(key_byte));
    r.heavy = heavy;
    chains().retired = std::move(r);
  }
  void install_pending(std::uint8_t key_byte) {
    types::PendingEra p;
    p.index = kIndex + 1;
    p.root = types::Key32(std::span<const std::uint8_t, 32>(filled(key_byte)));
    p.tag = types::era_tag_of_key(filled(key_byte));
    p.resp_osc = 77;
    chains().pending = std::move(p);
  }

  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  std::vector<ui::ChatMessage> sent;
  bool accept = true;
};

}  // namespace qorvat::testing::era_app
