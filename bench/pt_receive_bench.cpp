// Speed of the transfer layer's receiving half: one DATA packet stored and
// acknowledged (index, bit, 1,024-byte copy, BLAKE3 of the payload, pt_ack),
// socket excluded; and the final check of a 64 MiB transfer.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "primitives/blake3.hpp"
#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/inbound.hpp"

namespace {

using namespace qorvat::network;
using namespace qorvat::network::pt;

constexpr std::uint32_t kTotal = 64u << 20;
const SocketAddr kSender = SocketAddr::v4({10, 0, 0, 2}, 4383);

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
    packets.push_back(build_data_packet(base::ByteView(payload).subspan(std::size_t{i} * 1024, 1024), i, 'a'));
  }
  auto state = std::make_unique<PtState>(bench_keys(), clock, [] { return std::uint64_t{0}; });
  pt_on_spec(*state, kSender, spec);
  std::size_t next = 0;
  for (auto _ : s) {
    if (next == packets.size()) {
      s.PauseTiming();
      state->inbound.clear();
      pt_on_spec(*state, kSender, spec);
      next = 0;
      s.ResumeTiming();
    }
    DataReply r = pt_on_data(*state, packets[next++], kSender);
    benchmark::DoNotOptimize(r.ack.data());
  }
  s.SetItemsProcessed(s.iterations());
  s.SetBytesProcessed(s.iterations() * 1024);
}
BENCHMARK(BM_PtOnDataPacket);

void BM_PtVerifyWholeTransfer(benchmark::State& s) {
  base::ManualClock clock;
  const base::Bytes payload = bench_payload(kTotal);
  const SpecInfo spec = spec_of(payload);
  InboundTransfer in;
  in.buffer = payload;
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
