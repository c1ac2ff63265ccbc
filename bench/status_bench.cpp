// Speed of the receive path: a call audio datagram classified and forwarded to
// its sink (in memory, and over a loopback socket through the whole task), a
// contact's chat frame from datagram to posted events, a peer store lookup
// among 100,000 rows and a 1,000-row snapshot encoded, signed and stored.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "primitives/ed25519.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/udp/memory_socket.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using namespace qorvat::network;
using status::StatusChecker;
using status::StatusUpdate;

wire::Key32 key(std::uint8_t fill) {
  wire::Key32 k;
  k.fill(fill);
  return k;
}

// Acknowledges nothing: the socket and the transfer layer are not measured.
class Unacknowledged final : public status::TransferSeam {
 public:
  void on_data(base::ByteView, const SocketAddr&, const std::optional<wire::Key32>&) override {}
  Offer offer_document(base::ByteView, const SocketAddr&, const std::optional<wire::Key32>&) override { return {}; }
  void sender_moved(const wire::Key32&, const SocketAddr&, std::int64_t) override {}
  // Answers with the bytes of the hash itself, so no signing or encoding of an acknowledgement
  // enters the figures.
  base::Bytes single_packet_ack(const wire::Key32& hash) override { return base::Bytes(hash.begin(), hash.end()); }
  std::size_t retarget_queued(const wire::Key32&, const SocketAddr&, const std::optional<SocketAddr>&) override {
    return 0;
  }
};

base::Bytes audio_datagram() {
  base::Bytes d(160, 0x41);
  d[0] = 0xC7;
  return d;
}

void BM_AudioDatagramToSink(benchmark::State& state) {
  StatusChecker s;
  auto [tx, rx] = base::channel<qorvat::wave::AudioDatagram>();
  // The sink and the transfer seam have to be set before s is moved into the receiver. The
  // receiving end stays here, so the benchmark can drain it.
  s.media->set_audio_sink(std::move(tx));
  s.transfer = std::make_shared<Unacknowledged>();
  status::UdpReceiver receiver(std::move(s));
  const base::Bytes d = audio_datagram();
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 5}, 4383);
  const auto at = base::Clock::Monotonic{};
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(receiver.handle(d, from, at));
    // Drains after each 4,096 datagrams, which bounds the queue while spreading the cost of
    // draining thinly. That cost is inside the timed part.
    if (++n % 4096 == 0) {
      while (rx.try_recv()) {
      }
    }
  }
}
BENCHMARK(BM_AudioDatagramToSink);

// Whole datagrams through the kernel and the receive task, one thread.
void BM_AudioOverLoopback(benchmark::State& state) {
  boost::asio::io_context io;
  // Port 0 lets the system choose a free port, so the address to send to has to be read back from
  // the socket.
  auto own = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  auto peer = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  if (!own || !peer) {
    state.SkipWithError("no loopback socket");
    return;
  }
  StatusChecker s;
  auto [tx, rx] = base::channel<qorvat::wave::AudioDatagram>();
  s.media->set_audio_sink(std::move(tx));
  s.socket = std::shared_ptr<udp::DatagramSocket>(std::move(*own));
  s.transfer = std::make_shared<Unacknowledged>();
  // Read before s is moved into the task on the next line.
  const SocketAddr to = s.socket->local_addr();
  auto task = status::UdpReceiveTask::spawn(io, std::move(s), 1);
  const base::Bytes d = audio_datagram();
  constexpr int kBatch = 128;
  for (auto _ : state) {
    // The receive task runs on io, which is not being run during these sends, so the 128 datagrams
    // wait in the kernel until the loop below.
    for (int i = 0; i < kBatch; ++i) (void)udp::udp_send_to(**peer, d, to);
    int got = 0;
    while (got < kBatch) {
      // Runs at most one handler and waits up to 100 ms for it. One handler may deliver several
      // datagrams, so the sink is emptied after each turn.
      io.run_one_for(std::chrono::milliseconds(100));
      while (rx.try_recv()) ++got;
    }
  }
  // Counts datagrams and not batches, so the rate is 128 per iteration.
  state.SetItemsProcessed(state.iterations() * kBatch);
}
// Wall time is used because part of an iteration may be spent waiting for the socket, which CPU
// time would leave out.
BENCHMARK(BM_AudioOverLoopback)->UseRealTime();

void BM_ChatFrameToEvents(benchmark::State& state) {
  const auto signer = primitives::Ed25519KeyPair::from_seed(key(0x51));
  base::ManualClock clock;
  StatusChecker s;
  auto [tx, rx] = base::channel<StatusUpdate>();
  s.status.events = std::move(tx);
  boost::asio::io_context io;
  // Kept in a variable of its own as well, since s is moved away and the loop still has to clear
  // what was sent.
  auto socket = std::make_shared<udp::MemorySocket>(io, SocketAddr::v4({127, 0, 0, 1}, 4383));
  s.socket = socket;
  s.transfer = std::make_shared<Unacknowledged>();
  // Held by pointer, so the clock has to outlive the receiver; being declared earlier, it is
  // destroyed later.
  s.clock = &clock;
  // The frame's signer has to be in this list for the frame to count as a contact's; it sits third
  // of four.
  s.contact_pubkeys->replace({key(1), key(2), signer.public_key(), key(3)});
  status::UdpReceiver receiver(std::move(s));

  wire::Msg m;
  m.head.timestamp = 1'000'000;
  m.head.signer = signer.public_key();
  m.tok = key(7);
  m.lane = key(8);
  m.prev = key(9);
  m.data = base::Bytes(200, 0x5A);
  // The digest covers tok, lane, prev, era, the timestamp and the data, so signing comes after
  // those are set. Changing one of them later would make the signature fail.
  m.head.signature = signer.sign(wire::chat_frame_digest(m.tok, m.lane, m.prev, m.era, m.head.timestamp, m.data));
  const base::Bytes frame = wire::to_qxd_bytes(m);
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 5}, 4383);
  for (auto _ : state) {
    clock.advance(std::chrono::seconds(2));  // the previous copy is no twin any more
    receiver.handle(frame, from, clock.monotonic_now());
    state.PauseTiming();
    // Posted events and sent packets are cleared off the clock, so neither grows with the number
    // of iterations.
    while (rx.try_recv()) {
    }
    socket->clear_sent();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChatFrameToEvents);

// Declared in order of dependence: the time base is built from the clock and the store from the
// time base.
struct Rows {
  base::ManualClock clock;
  TimeBase time{clock};
  zemk::PeerStore store{time};
};

void BM_PeerStoreFind(benchmark::State& state) {
  Rows r;
  // Locked once for the whole benchmark, so the figure leaves out locking and the reference to the
  // rows stays valid.
  auto locked = r.store.lock();
  auto& rows = locked.rows();
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    zemk::StoredPeer p;
    p.record.handle_proof = key(0);
    // Writes twice i, high byte first, so the rows are appended in ascending byte order and hold
    // just the even numbers from 0 to 199,998. Row 300 begins 00 00 02 58, which is 600.
    for (int b = 0; b < 4; ++b) p.record.handle_proof[b] = static_cast<std::uint8_t>((i * 2) >> (24 - 8 * b));
    rows.push_back(p);
  }
  std::uint32_t probe = 12345;
  for (auto _ : state) {
    wire::Key32 h = key(0);
    // Wraps modulo 2 to the 32nd. Multiplier and increment are both odd, so the result switches
    // between even and odd at each step, and the remainder by 200,000 keeps that. Lookups
    // therefore alternate between a key that is present and one that is not, starting with a hit.
    probe = probe * 1'103'515'245u + 12345u;
    const std::uint32_t v = probe % 200'000;
    for (int b = 0; b < 4; ++b) h[b] = static_cast<std::uint8_t>(v >> (24 - 8 * b));
    benchmark::DoNotOptimize(zemk::peer_store_find(rows, h));
  }
}
BENCHMARK(BM_PeerStoreFind);

void BM_PersistThousandRowSnapshot(benchmark::State& state) {
  auto vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  (void)vault.vault->set_identity(key(5));
  const auto device = primitives::Ed25519KeyPair::from_seed(key(0x30));
  std::vector<zemk::StoredPeer> rows;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    wire::PeerRecord p;
    p.addr = SocketAddr::v4({10, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 4383);
    // Just the low byte of i is used, so the proofs repeat after 256 rows.
    p.handle_proof = key(static_cast<std::uint8_t>(i));
    p.device_key = device.public_key();
    p.last_seen = 1'000'000 + i;
    // Signed last, once the address, proof, device key and time are filled in.
    wire::sign_peer_record(p, device);
    rows.push_back({p, p.last_seen});
  }
  const auto signer = primitives::Ed25519KeyPair::from_seed(key(0x31));
  for (auto _ : state) {
    const base::Bytes doc = zemk::encode_peer_snapshot(rows, signer, 2'000'000).doc;
    // Encoding and signing the snapshot are timed along with the put. The same key is written each
    // time, so the entry is replaced and not joined by new ones.
    benchmark::DoNotOptimize(vault.vault->put(key(0xE1), doc));
  }
}
BENCHMARK(BM_PersistThousandRowSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
