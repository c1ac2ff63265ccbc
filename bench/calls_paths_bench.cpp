// The drain's call and path work on the UI thread: an express datagram tried
// against 100 friendships of two eras each (the era keys already worked out;
// it opens under the last era tried), a LAN beacon matched against 1,000
// contacts, and a Wi-Fi Direct advertisement of 16 tokens checked against 100
// provisioned friends of three devices each (none matches: every token tried).

#include <benchmark/benchmark.h>

#include <memory>

#include "base/testing/bytes.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/wfd_events.hpp"
#include "qorvat/wave/express_frame.hpp"
#include "qxd/orven_time.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;
using qorvat::ui::QorvatApp;
namespace types = qorvat::types;
namespace ns = qorvat::network::status;
namespace conv = qorvat::conversation;

std::unique_ptr<QorvatApp> make_app() {
  return qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
}

// Builds 32-byte ids that differ by construction: byte 0 holds the kind, bytes 1 and 2 the index,
// low byte first, and the rest stay zero. For example id_of(999, 2) starts 0x02, 0xE7, 0x03.
// Indexes from 65,536 up would repeat earlier ids, as only 16 bits of i are kept.
types::Id32 id_of(std::uint32_t i, std::uint8_t kind) {
  types::Id32 id{};
  id[0] = kind;
  id[1] = static_cast<std::uint8_t>(i);
  id[2] = static_cast<std::uint8_t>(i >> 8);
  return id;
}

void BM_ExpressAgainst100Friendships(benchmark::State& state) {
  auto app = make_app();
  for (std::uint32_t i = 0; i < 100; ++i) {
    types::Contact c;
    c.id = id_of(i, 1);
    c.friendship_id = id_of(i, 2);
    app->contacts.push_back(c);
    auto chains = types::make_friendship_chains(id_of(i, 2), {id_of(i, 3), id_of(i, 4)}, {}, {}, {}, {}, {});
    // The current era's root uses kind 5 and the retired one below kind 6, so no two eras in the
    // whole list share a root.
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(id_of(i, 5)));
    types::RetiredEra old;
    old.root = types::Key32(std::span<const std::uint8_t, 32>(id_of(i, 6)));
    chains.retired = old;
    app->friendships.emplace_back(id_of(i, 2), std::move(chains));
  }
  conv::ExpressBody body;
  body.ts = ::qxd::OrvenTime::now();
  body.signal.tag = conv::kCallSignalTag;
  body.signal.sub_kind = static_cast<std::uint8_t>(conv::CallSignalKind::anchor);
  // The root (kind 6) and friendship id (kind 2) must be the ones stored above for index 99, the
  // retired era of the last friendship. If the loop count or the kind bytes change, this key has
  // to change with them.
  const base::Bytes frame =
      qorvat::wave::seal_express_frame(qorvat::wave::express_key(id_of(99, 6), id_of(99, 2)), *conv::build_express_body(body));
  // This call comes before timing, so the era keys are worked out by the time the loop starts. If
  // the frame did not open, SkipWithError keeps the loop from running, and no figure for a failed
  // search is reported.
  if (!qorvat::ui::open_express(*app, frame)) state.SkipWithError("the frame did not open");
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::open_express(*app, frame));
}
BENCHMARK(BM_ExpressAgainst100Friendships);

void BM_LanBeaconAgainst1000Contacts(benchmark::State& state) {
  auto app = make_app();
  for (std::uint32_t i = 0; i < 1000; ++i) {
    types::Contact c;
    c.identity_key = id_of(i, 1);
    c.identity_hash = id_of(i, 2);
    // All contacts share this address and port, the same as in the beacon, so only the identity
    // hash tells them apart. The beacon carries id_of(999, 2), the hash of the contact added last.
    c.lan_ip = qorvat::network::Ipv4Octets{10, 0, 0, 5};
    c.lan_port = 4383;
    app->contacts.push_back(c);
  }
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x01)));
  ns::StatusUpdate update = ns::LanPeerDiscovered{id_of(999, 2), {10, 0, 0, 5}, 4383, true, filled(0x44)};
  // The handler is picked by the index of the update's active alternative, so the table's order
  // has to follow that of StatusUpdate. The lookup is done once, outside the timing.
  const auto& handler = app->status_handlers[update.index()];
  for (auto _ : state) {
    // A fresh call for each pass keeps pings from piling up from one pass to the next.
    qorvat::ui::StatusCall call;
    handler(*app, call, update);
    benchmark::DoNotOptimize(call.lan_pings);
  }
}
BENCHMARK(BM_LanBeaconAgainst1000Contacts);

void BM_WfdAdvertisementAgainst100Friends(benchmark::State& state) {
  auto app = make_app();
  for (std::uint32_t i = 0; i < 100; ++i) {
    types::Contact c;
    c.seed.emplace(std::span<const std::uint8_t, 32>(id_of(i, 1)));
    c.wfd = qorvat::network::WfdCredentials{"DIRECT-qo-abcdefgh", "psk", {}, 0};
    // Two fleet members and the contact's own pubkey make the three devices, so one advertisement
    // stands for 100 × 3 × 16 = 4,800 pairs of device and token.
    c.fleet_members = {id_of(i, 2), id_of(i, 3)};
    c.pubkey = id_of(i, 4);
    app->contacts.push_back(c);
  }
  qorvat::network::WfdAdvertisements heard;
  for (std::uint32_t t = 0; t < 16; ++t) heard.tokens.push_back(qorvat::network::WfdToken{static_cast<std::uint8_t>(t)});
  qorvat::network::WfdState& wfd = app->services->wfd();
  for (auto _ : state) {
    // The advertisement is queued again for each pass, so the figure holds the queueing as well as
    // the taking.
    wfd.push_event(heard);
    qorvat::ui::StatusCall call;
    qorvat::ui::take_wfd_events(*app, call);
    benchmark::DoNotOptimize(call.pass_queue);
  }
}
BENCHMARK(BM_WfdAdvertisementAgainst100Friends);

}  // namespace
