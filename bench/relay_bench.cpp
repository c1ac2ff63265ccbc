// The relay: building and signing a relay request, checking a relayed envelope
// and injecting its frame, and relay_send round trips over loopback TLS with a
// client built for every call beside one shared client that keeps its
// connection; reading a notice of the service's notice socket.
#include <benchmark/benchmark.h>

#include <cstring>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/status/inject_queue.hpp"
#include "qorvat/network/zemk/relay/pair_event.hpp"
#include "qorvat/network/zemk/relay/relay_envelope.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/runtime.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/testing/https_front.hpp"
#include "zemk/testing/fake_notice_feed.hpp"
#include "zemk/testing/fake_relay.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace {

namespace status = qorvat::network::status;
namespace wire = qorvat::network::wire;
namespace relay = qorvat::network::zemk;

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

wire::FrameSigner signer(std::uint8_t fill) {
  return wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(filled(fill)));
}

// A chat frame's size: the relay's common load.
constexpr std::size_t kFrameBytes = 600;

void BM_BuildRelayRequestEd25519(benchmark::State& state) {
  const auto keys = signer(0x11);
  const base::Bytes frame(kFrameBytes, 0x3C);
  std::int64_t t = 1'000'000;
  for (auto _ : state) {
    auto doc = relay::build_relay_request(keys, filled(0xB0), frame, ++t);
    if (!doc) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildRelayRequestEd25519)->Unit(benchmark::kMicrosecond);

void BM_EnvelopeCheckAndInject(benchmark::State& state) {
  const std::int64_t now = qxd::OrvenTime::now();
  const auto sender = signer(0x11);
  const auto envelope = relay::build_relay_request(sender, filled(0xB0), base::Bytes(kFrameBytes, 0x3C), now);
  relay::RelayAdmission admission;
  admission.own_key = filled(0xB0);
  admission.is_known = [&](const std::array<std::uint8_t, 32>& k) { return k == sender.public_key; };
  admission.now_ticks = now;
  status::RelayInjectQueue queue;
  for (auto _ : state) {
    auto opened = relay::open_relay_envelope_for(*envelope, admission);
    if (!opened) {
      state.SkipWithError("not opened");
      break;
    }
    status::RelayedFrame frame_in{opened->sender, std::move(opened->inner)};
    if (queue.push(frame_in) != status::PushOutcome::pushed) state.SkipWithError("not injected");
    auto frame = queue.try_pop();
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvelopeCheckAndInject)->Unit(benchmark::kMicrosecond);

// The fake service behind a loopback HTTPS front with a CA made here; the
// recipient has no pipe, so every request is answered "reach 0" after the whole
// round trip.
struct Loopback {
  zemk::testing::FakeZemkService service;
  zemk::testing::FakeRelay relay_handler{service};
  service_client::testing::TestCa ca{"relay bench CA"};
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"})};
  service_client::ServiceClients clients{[this] {
    service_client::ServiceConfig c;
    c.base_url = front.url();
    c.ca_pem = ca.certificate_pem();
    c.signing_key = service.service_key();
    return c;
  }()};
};

void relay_round_trips(benchmark::State& state, bool per_call) {
  Loopback lo;
  relay::RelayEndpoint endpoint{lo.clients.endpoint(), nullptr};
  if (!per_call) endpoint.service.async_for_call = {};  // the shared client, its connection kept
  const auto keys = signer(0x11);
  base::Bytes frame(kFrameBytes, 0x3C);
  std::uint64_t n = 0;
  auto& runtime = lo.clients.process_runtime();
  for (auto _ : state) {
    // Every request differs, or the service would refuse it as a replay.
    ++n;
    std::memcpy(frame.data(), &n, sizeof n);
    auto sent = runtime.block_on(relay::relay_send(endpoint, {}, keys, filled(0xB0), frame));
    if (sent || sent.error().kind != relay::RelayError::Kind::offline) {
      state.SkipWithError("the round trip did not complete");
    }
  }
}

void BM_RelaySendPerCallClient(benchmark::State& state) { relay_round_trips(state, true); }
BENCHMARK(BM_RelaySendPerCallClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RelaySendReusedConnection(benchmark::State& state) { relay_round_trips(state, false); }
BENCHMARK(BM_RelaySendReusedConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading one of the service's notices, as each listener does for every message.
void BM_ParsePairEvent(benchmark::State& state) {
  const base::Bytes notice = zemk::testing::FakeNoticeFeed::notice("request", filled(0x42));
  for (auto _ : state) benchmark::DoNotOptimize(relay::parse_pair_event(notice));
}
BENCHMARK(BM_ParsePairEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
