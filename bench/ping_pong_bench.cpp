// Speed of answering a contact's ping: the hp check, the signature check, our
// signature, a 2 KiB tail built and sealed, the pong encoded and handed to a
// socket that drops it.

#include <benchmark/benchmark.h>

#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/status/ping_pong.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qxd/orven_time.hpp"

namespace {

using namespace qorvat::network;
using namespace qorvat::network::status;

wire::Key32 filled(std::uint8_t v) {
  wire::Key32 k;
  k.fill(v);
  return k;
}

// Sends nowhere.
class DroppingSocket final : public udp::DatagramSocket {
 public:
  // Reports that nothing is waiting, the ordinary answer of a non-blocking socket with no
  // datagram.
  std::expected<udp::Received, std::error_code> try_receive(std::span<std::uint8_t>) override {
    return std::unexpected(std::make_error_code(std::errc::operation_would_block));
  }
  void async_wait_readable(std::function<void(std::error_code)>) override {}
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr&) override {
    // Keeps the compiler from treating the encoded pong as unused, since nothing else reads it;
    // returning success then lets the handler finish its normal path.
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
  SocketAddr local_addr() const override { return SocketAddr::v4({127, 0, 0, 1}, 4383); }
};

void BM_PingToPong(benchmark::State& state) {
  const auto us = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  const auto pinger = primitives::Ed25519KeyPair::from_seed(filled(0x43));
  StatusChecker tables;
  tables.socket = std::make_shared<DroppingSocket>();
  tables.own_key = us.public_key();
  tables.contact_pubkeys->replace({pinger.public_key()});
  // The same fill, 0x5E, seals the sample frame below, so the reported size is measured with the
  // key the handler finds here.
  tables.pong_seal_keys->map[pinger.public_key()] = filled(0x5E);
  std::vector<wire::SyncRow> rows(10);  // with the name, a sealed tail of about 2 KiB
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].token = filled(static_cast<std::uint8_t>(i));
    rows[i].time = 1000 + static_cast<std::int64_t>(i);
    rows[i].second_hash = filled(0x80);
    rows[i].number = static_cast<std::uint32_t>(i);
    rows[i].lane_heads = {{filled(0x90), 5}};
  }
  tables.sync_rows->replace(std::move(rows));
  tables.profile->set_profile_name(base::Bytes(24, 'n'));
  tables.fleet_tip->store(99);
  NoPathHooks hooks;
  PeerContext context{tables, us, RelayContext{}};
  PingPong handlers(context, hooks);
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 5}, 4383);
  const wire::Ping ping{signed_probe_head(pinger, pinger.public_key(), qxd::OrvenTime::now())};
  // One tail is built outside the loop to report its sealed size and to stop early if sealing
  // fails.
  const auto sealed = build_peer_frame(our_pong_tail(tables, pinger.public_key()), filled(0x5E));
  if (!sealed) {
    state.SkipWithError(sealed.error().c_str());
    return;
  }
  const std::size_t tail = sealed->size();
  for (auto _ : state) handlers.handle_ping(ping, from);
  state.counters["sealed_tail_bytes"] = static_cast<double>(tail);
  state.counters["pings_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PingToPong)->Unit(benchmark::kMicrosecond);

}  // namespace
