// Speed of the transfer layer: one DATA acknowledgement (hash check and the
// release of two packets), the timer pass over 100 idle transfers, a 64 MiB
// transfer between two peers over loopback UDP on one thread; and on the
// receiving side one DATA packet stored and acknowledged (index, bit, 1,024-byte
// copy, BLAKE3 of the payload, pt_ack; socket excluded) and the final check of a
// 64 MiB transfer; with the inbound table full (1,024 transfers from 16 keys on
// one stream letter), one DATA packet and one refused announcement.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "primitives/blake3.hpp"
#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/feedback.hpp"
#include "qorvat/network/pt/inbound.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"

namespace {

using namespace qorvat::network;
using namespace qorvat::network::pt;
using namespace std::chrono_literals;

primitives::Ed25519KeyPair bench_keys() {
  std::array<std::uint8_t, 32> seed;
  seed.fill(7);
  return primitives::Ed25519KeyPair::from_seed(seed);
}

base::Bytes bench_payload(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 10));
  b[0] = 0x52;
  return b;
}

const SocketAddr kPeer = SocketAddr::v4({10, 0, 0, 2}, 4383);

// A transfer of 64 MiB whose opening burst went out.
std::unique_ptr<PtState> started_transfer(base::ManualClock& clock, const base::Bytes& payload) {
  auto state = std::make_unique<PtState>(bench_keys(), clock, [] { return std::uint64_t{0}; });
  pt_send_or_queue(*state, kPeer, std::nullopt, payload);
  const OutboundTransfer& t = state->outbound[0];
  pt_on_ack(*state, kPeer, AckInfo{t.hash, kSpecIndex, t.letter});
  return state;
}

void BM_PtOnAckDataPacket(benchmark::State& s) {
  base::ManualClock clock;
  const base::Bytes payload = bench_payload(64u << 20);
  constexpr std::uint32_t kAcks = 32000;  // two released per ack: the packets last this long
  std::vector<AckInfo> acks(kAcks);
  for (std::uint32_t i = 0; i < kAcks; ++i) {
    acks[i] = AckInfo{primitives::blake3(base::ByteView(payload).subspan(std::size_t{i} * 1024, 1024)), i, 'a'};
  }
  auto state = started_transfer(clock, payload);
  std::uint32_t next = 0;
  std::size_t released = 0;
  for (auto _ : s) {
    if (next == kAcks) {
      s.PauseTiming();
      state = started_transfer(clock, payload);
      next = 0;
      s.ResumeTiming();
    }
    // A loss estimate between the thresholds keeps the factor at 2.
    state->outbound[0].loss = 0.05f;
    auto out = pt_on_ack(*state, kPeer, acks[next++]);
    released += out.size();
    benchmark::DoNotOptimize(out);
  }
  s.counters["released_per_ack"] = benchmark::Counter(static_cast<double>(released), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PtOnAckDataPacket);

void BM_PtOutboundTick100Idle(benchmark::State& s) {
  base::ManualClock clock;
  PtState state(bench_keys(), clock, [] { return std::uint64_t{0}; });
  for (std::uint8_t i = 0; i < 100; ++i) {
    const SocketAddr peer = SocketAddr::v4({10, 0, 1, i}, 4383);
    pt_send_or_queue(state, peer, std::nullopt, bench_payload(3000));
    const OutboundTransfer& t = state.outbound.back();
    pt_on_ack(state, peer, AckInfo{t.hash, kSpecIndex, t.letter});
  }
  for (auto _ : s) {
    auto actions = pt_outbound_tick(state);
    benchmark::DoNotOptimize(actions);
  }
  if (state.outbound.size() != 100) s.SkipWithError("a transfer left the pass");
}
BENCHMARK(BM_PtOutboundTick100Idle);

void BM_PtLoopback64MiB(benchmark::State& s) {
  base::ManualClock clock;
  auto a = pt::testing::TestPeer::open(clock, {.key_seed = 1, .random_seed = 1, .receive_buffer = 4u << 20, .tcp_listener = false});
  auto b = pt::testing::TestPeer::open(clock, {.key_seed = 2, .random_seed = 2, .receive_buffer = 4u << 20, .tcp_listener = false});
  if (!a || !b) {
    s.SkipWithError("no loopback sockets");
    return;
  }
  a->add_contact(b->public_key());
  b->add_contact(a->public_key());
  const base::Bytes payload = bench_payload(64u << 20);
  pt::testing::TestPeer* peers[] = {a.get(), b.get()};
  for (auto _ : s) {
    a->send(b->address(), payload, b->public_key());
    const bool ok = pt::testing::run_until(clock, peers, [&] {
      return !b->delivered.empty() && a->state().outbound.empty();
    });
    if (!ok || b->delivered.back().payload.size() != payload.size()) {
      s.SkipWithError("the transfer did not finish");
      return;
    }
    b->delivered.clear();
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * payload.size()));
}
BENCHMARK(BM_PtLoopback64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The receiving side.
constexpr std::uint32_t kTotal = 64u << 20;

SpecInfo spec_of(const base::Bytes& payload) {
  return SpecInfo{primitives::blake3(payload), packet_count(payload.size()), static_cast<std::uint32_t>(payload.size()),
                  1024, 'a'};
}

void BM_PtOnDataPacket(benchmark::State& s) {
  base::ManualClock clock;
  const base::Bytes payload = bench_payload(kTotal);
  const SpecInfo spec = spec_of(payload);
  // Every packet but the last, ready to go; the transfer never completes.
  std::vector<base::Bytes> packets;
  packets.reserve(spec.count - 1);
  for (std::uint32_t i = 0; i + 1 < spec.count; ++i) {
    packets.push_back(
        build_data_packet(base::ByteView(payload).subspan(std::size_t{i} * 1024, 1024), i, 'a', data_token(spec.hash)));
  }
  auto state = std::make_unique<PtState>(bench_keys(), clock, [] { return std::uint64_t{0}; });
  pt_on_spec(*state, kPeer, spec);
  std::size_t next = 0;
  for (auto _ : s) {
    if (next == packets.size()) {
      s.PauseTiming();
      state->inbound.clear();
      pt_on_spec(*state, kPeer, spec);
      next = 0;
      s.ResumeTiming();
    }
    DataReply r = pt_on_data(*state, packets[next++], kPeer);
    benchmark::DoNotOptimize(r.ack.data());
  }
  s.SetItemsProcessed(s.iterations());
  s.SetBytesProcessed(s.iterations() * 1024);
}
BENCHMARK(BM_PtOnDataPacket);

// The table at its cap: every transfer on letter 'a' from its own address, all
// of one byte but the last.
std::unique_ptr<PtState> full_table(base::ManualClock& clock) {
  auto state = std::make_unique<PtState>(bench_keys(), clock, [] { return std::uint64_t{0}; });
  for (std::uint32_t i = 0; i < kMaxInboundTransfers; ++i) {
    Key32 signer{};
    signer[0] = static_cast<std::uint8_t>(i / kMaxInboundPerKey);
    Hash32 hash{};
    hash[0] = static_cast<std::uint8_t>(i);
    hash[1] = static_cast<std::uint8_t>(i >> 8);
    const SocketAddr from = SocketAddr::v4({10, 1, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 4383);
    const bool last = i + 1 == kMaxInboundTransfers;  // the one the DATA packets go to
    pt_on_spec(*state, from, last ? SpecInfo{hash, 1 << 16, kMaxTransferBytes, 1024, 'a'} : SpecInfo{hash, 1, 1, 1024, 'a'},
               signer);
  }
  return state;
}

void BM_PtOnDataWithTheTableFull(benchmark::State& s) {
  base::ManualClock clock;
  auto state = full_table(clock);
  const SocketAddr last = SocketAddr::v4({10, 1, 3, 255}, 4383);
  const base::Bytes payload(1024, 0x42);
  Hash32 last_hash{};  // the last transfer's, as full_table announced it
  last_hash[0] = static_cast<std::uint8_t>(kMaxInboundTransfers - 1);
  last_hash[1] = static_cast<std::uint8_t>((kMaxInboundTransfers - 1) >> 8);
  const DataToken token = data_token(last_hash);
  std::vector<base::Bytes> packets;
  for (std::uint32_t i = 0; i < 1 << 16; ++i) packets.push_back(build_data_packet(payload, i, 'a', token));
  std::size_t next = 0;
  for (auto _ : s) {
    DataReply r = pt_on_data(*state, packets[next++ % packets.size()], last);
    benchmark::DoNotOptimize(r.ack.data());
  }
  s.SetItemsProcessed(s.iterations());
}
BENCHMARK(BM_PtOnDataWithTheTableFull);

void BM_PtOnSpecRefusedWithTheTableFull(benchmark::State& s) {
  base::ManualClock clock;
  auto state = full_table(clock);
  const Key32 signer{};
  std::uint32_t n = 0;
  for (auto _ : s) {
    ++n;
    const SocketAddr from = SocketAddr::v4({10, 2, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, 4383);
    base::Bytes ack = pt_on_spec(*state, from, SpecInfo{Hash32{9}, 1, 1, 1024, 'b'}, signer);
    benchmark::DoNotOptimize(ack.data());
  }
  s.SetItemsProcessed(s.iterations());
}
BENCHMARK(BM_PtOnSpecRefusedWithTheTableFull);

void BM_PtVerifyWholeTransfer(benchmark::State& s) {
  base::ManualClock clock;
  const base::Bytes payload = bench_payload(kTotal);
  const SpecInfo spec = spec_of(payload);
  InboundTransfer in;
  in.buffer = ChunkedPayload(kTotal);
  in.buffer.write(0, payload);
  in.hash = spec.hash;
  in.count = in.received = spec.count;
  in.total = spec.total;
  in.packet_size = 1024;
  for (auto _ : s) {
    in.computed.reset();  // the check is what is measured, not its cache
    const TransferCheck c = pt_verify_transfer(in);
    if (!c.ok) s.SkipWithError("the transfer did not verify");
  }
  s.SetBytesProcessed(s.iterations() * std::int64_t{kTotal});
}
BENCHMARK(BM_PtVerifyWholeTransfer)->Unit(benchmark::kMillisecond);

}  // namespace
