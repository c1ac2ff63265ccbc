// Speed of the TCP receiver: a 64 MiB document received over loopback TCP and
// read whole and checked, the peer writing it from a thread of its own.

#include <benchmark/benchmark.h>

#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/pt/testing/tcp_listener.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/tcp/tcp_receiver.hpp"
#include "qxd/header.hpp"
#include "qxd/value.hpp"

namespace {

using namespace qorvat::network;
using namespace qorvat::network::tcp;

// A 64 MiB document's first bytes (magic, z, y, b, l) and a body of filler.
base::Bytes big_document() {
  base::Bytes b(qxd::qxd_magic, qxd::qxd_magic + 4);
  for (const qxd::QxdType& v : {qxd::QxdType::z(9), qxd::QxdType::y(9), qxd::QxdType::b(60), qxd::QxdType::l(kMaxTcpDocument)}) {
    v.encode_into(b);
  }
  b.resize(kMaxTcpDocument, 0xA5);
  return b;
}

void BM_TcpReceiveDocument(benchmark::State& s) {
  boost::asio::io_context io;
  timer::AsioTimers timers(io);
  auto contacts = std::make_shared<status::ContactKeys>();
  boost::asio::ip::tcp::acceptor acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  auto receiver = tcp_receiver_task(io, std::move(acceptor), status::GateTables{contacts}, status::StatusSender{}, timers);
  const base::Bytes doc = big_document();
  for (auto _ : s) {
    const std::uint64_t before = receiver->connections_ended();
    std::thread peer([&] { (void)pt::testing::tcp_send_blocking(doc, receiver->local_addr()); });
    while (receiver->connections_ended() == before) io.run_one();
    peer.join();
  }
  receiver->close();
  io.poll();
  s.SetBytesProcessed(s.iterations() * std::int64_t{kMaxTcpDocument});
}
BENCHMARK(BM_TcpReceiveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
