// The blind pass over 1,000 contacts with nothing due, a deposit received
// while 1,000 other devices are in the flip record, and a friend's 512 x 512
// avatar installed from the avatar results, its colours converted as the
// render converts them.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/avatars/avatar_results.hpp"
#include "qorvat/app/network_events/blind_deposits.hpp"
#include "qxd/orven_time.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "numbered_contacts.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;
namespace ns = qorvat::network::status;
namespace ui = qorvat::ui;

// Measures three jobs of the app by calling its functions directly, with no socket involved. Each
// benchmark builds its own BlindBench, gives the app friends and records outside the timed loop,
// and then repeats a single step inside it. The app holds the sending half of the request channel
// and the fixture the receiving half, so both ends live as long as the fixture does.
struct BlindBench {
  BlindBench() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    auto [senders, receivers] = ns::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  }
  qorvat::types::Contact& add_friend(std::uint32_t n) {
    qorvat::types::Contact& c = qorvat::bench::add_numbered_contact(*app, n);
    // The hash is the id with its last byte set to 0x55, so friends whose ids differ in an earlier
    // byte also have different hashes.
    c.identity_hash = c.id;
    c.identity_hash[31] = 0x55;
    c.pubkey = c.id;
    c.online = c.chain_woven = true;
    c.clutch_state = qorvat::types::ClutchState::Complete;
    c.ip = qorvat::network::SocketAddr::v4({127, 0, 0, 1}, 5000);
    return c;
  }
  std::unique_ptr<ui::QorvatApp> app;
  std::optional<ns::NetworkRequestReceivers> requests;
};

void BM_BlindOpTickNothingDue(benchmark::State& state) {
  BlindBench b;
  ui::fill_key_slot(b.app->s_slot, ui::SSlotState::live, base::Secret<32>(filled(0x42)), 7);
  for (std::uint32_t i = 0; i < 1000; ++i) b.add_friend(i).blind_deposited = true;
  for (auto _ : state) ui::blind_op_tick(*b.app);
}
BENCHMARK(BM_BlindOpTickNothingDue);

void BM_BlindPutWithAThousandWarEntries(benchmark::State& state) {
  BlindBench b;
  qorvat::types::Contact& c = b.add_friend(1);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    ui::BlindKey device = filled(0x33);
    // The loop number replaces the first four bytes of the key, so the 1,000 devices all differ.
    std::memcpy(device.data(), &i, sizeof i);
    b.app->deposit_war.push_back({filled(0x44), device, filled(0x66), 1});
  }
  ns::BlindFrameReceived u;
  u.kind = ns::BlindKind::put;
  u.signer = *c.pubkey;
  u.tok = *ui::blind_token(*b.app, c);
  u.rid = filled(0x09);
  c.blind.push_back({u.signer, base::Bytes(64, 0xAA), 1});
  // The entry for the sending device itself goes in last, behind the 1,000 others.
  b.app->deposit_war.push_back({c.identity_hash, u.signer, filled(0x10), 0});
  ui::StatusCall call;
  std::uint8_t flip = 0;
  for (auto _ : state) {
    // The fill byte runs from 0xB0 to 0xBF and starts again, so each blob differs from the one
    // before it and from the 0xAA blob stored above.
    u.blob.assign(64, static_cast<std::uint8_t>(0xB0 + (flip++ & 15)));
    ui::on_blind_frame(*b.app, call, u);
  }
}
BENCHMARK(BM_BlindPutWithAThousandWarEntries);

void BM_InstallA512Avatar(benchmark::State& state) {
  BlindBench b;
  b.app->worker_channels.emplace();
  const qorvat::types::Contact& c = b.add_friend(1);
  const base::Bytes rgb(512 * 512 * 3, 0x80);
  ui::StatusCall call;
  for (auto _ : state) {
    // The report is moved into the channel, so each pass needs a new one; copying its 786,432
    // bytes is part of the measured time.
    ui::AvatarReport r{qorvat::avatar::Avatar{512, rgb}};
    r.peer = c.identity_key;
    (void)b.app->worker_channels->avatars.tx.send(std::move(r));
    ui::take_avatar_results(*b.app, call);
    benchmark::DoNotOptimize(ui::convert_rgb_gamut(*b.app->contacts[0].avatar));
  }
}
BENCHMARK(BM_InstallA512Avatar)->Unit(benchmark::kMicrosecond);

}  // namespace
