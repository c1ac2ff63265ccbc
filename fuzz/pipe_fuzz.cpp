// The relay pipe's WebSocket framing as the pipe reads it: after a real
// handshake over an in-memory stream, the input is what the service writes on
// the wire, then it hangs up. Each message is read as the pipe reads it; a
// binary message never passes the pipe's size, no message holds more bytes than
// came, and the read buffer grows with what arrived, never with what a frame
// header declares.

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "harness.hpp"
#include "qorvat/network/zemk/relay/pipe_read.hpp"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using qorvat::network::zemk::PipeItem;

// A frame from the service: final, unmasked, with a 7-bit or 16-bit length.
base::Bytes frame(std::uint8_t opcode, base::ByteView payload, bool final = true) {
  base::Bytes out{static_cast<std::uint8_t>((final ? 0x80 : 0x00) | opcode)};
  if (payload.size() < 126) {
    out.push_back(static_cast<std::uint8_t>(payload.size()));
  } else {
    out.push_back(126);
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(payload.size()));
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One loop for every input: making one costs more than the input's own work.
  static boost::asio::io_context io;
  io.restart();
  beast::test::stream client_end(io);
  beast::test::stream service_end(io);
  client_end.connect(service_end);
  websocket::stream<beast::test::stream&> client(client_end);
  websocket::stream<beast::test::stream&> service(service_end);
  qorvat::network::zemk::configure_pipe_stream(client);
  boost::system::error_code accepted, shook;
  service.async_accept([&](boost::system::error_code ec) { accepted = ec; });
  client.async_handshake("relay.invalid", "/pipe", [&](boost::system::error_code ec) { shook = ec; });
  io.run();
  fuzz::check(!accepted && !shook, "the in-memory handshake completes");

  boost::system::error_code wrote;
  boost::asio::write(service_end, boost::asio::buffer(data, size), wrote);
  service_end.close();

  beast::flat_buffer buffer;
  std::size_t taken = 0;
  for (int reads = 0; reads < 64; ++reads) {
    std::optional<PipeItem> item;
    buffer.clear();
    qorvat::network::zemk::read_pipe_message(
        client, buffer, 0,
        [&] {
          fuzz::check(buffer.capacity() <= 2 * (size + qorvat::network::zemk::kPipeReadChunkBytes),
                      "the read buffer grows with the bytes that came");
        },
        [&](PipeItem got) { item = std::move(got); });
    io.restart();
    io.run();
    fuzz::check(item.has_value(), "every read ends with an item");
    if (item->kind != PipeItem::Kind::binary && item->kind != PipeItem::Kind::other) break;
    taken += item->bytes.size();
    fuzz::check(item->bytes.size() <= qorvat::network::zemk::kMaxPipeMessageBytes, "a message within the pipe's size");
    fuzz::check(taken <= size, "no more message bytes than came");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const base::Bytes small(40, 0x52);
  const base::Bytes mid(3000, 0x33);
  base::Bytes fragmented = frame(0x2, base::ByteView(small).first(10), false);
  const auto rest = frame(0x0, base::ByteView(small).subspan(10));
  fragmented.insert(fragmented.end(), rest.begin(), rest.end());
  // An empty non-final binary frame, then a continuation declaring 64 MiB.
  base::Bytes declared = {0x02, 0x00, 0x80, 0x7F, 0, 0, 0, 0, 0x04, 0, 0, 0};
  declared.resize(declared.size() + 2000, 0x5A);
  base::Bytes two = frame(0x2, small);
  const auto ping = frame(0x9, {});
  two.insert(two.end(), ping.begin(), ping.end());
  const auto text = frame(0x1, base::Bytes{'o', 'k'});
  two.insert(two.end(), text.begin(), text.end());
  const auto second = frame(0x2, mid);
  two.insert(two.end(), second.begin(), second.end());
  return {
      {"binary", frame(0x2, small)},
      {"fragmented", fragmented},
      {"declares-64-mib", declared},
      {"binary-ping-text-binary", two},
      {"close", frame(0x8, base::Bytes{0x03, 0xE8})},
      {"masked-from-the-service", base::Bytes{0x82, 0x82, 1, 2, 3, 4, 5, 6}},
  };
}

}  // namespace fuzz
