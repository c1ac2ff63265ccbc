#pragma once
// How the relay pipe reads a WebSocket: binary, at most kMaxPipeMessageBytes a
// message, each message a piece of at most kPipeReadChunkBytes at a time so the
// buffer grows with the bytes that arrive, and the result read as one PipeItem.
// Written for any Beast WebSocket stream: the pipe's over TLS, and in-memory
// streams in tests and fuzzing.

#include <functional>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include "qorvat/network/zemk/relay/pipe_connection.hpp"

namespace qorvat::network::zemk {

template <class Ws>
void configure_pipe_stream(Ws& ws, std::size_t max_message = kMaxPipeMessageBytes) {
  ws.read_message_max(max_message);
  ws.binary(true);
}

// The item a finished read of `ws` into `buffer` gives; a message's bytes (of
// either type) are taken out of the buffer.
template <class Ws>
PipeItem pipe_item_of(const boost::system::error_code& ec, Ws& ws, boost::beast::flat_buffer& buffer) {
  namespace websocket = boost::beast::websocket;
  PipeItem item;
  if (ec == websocket::error::closed) {
    item.kind = PipeItem::Kind::close;
  } else if (ec == boost::asio::error::eof || ec == boost::beast::http::error::end_of_stream ||
             ec == boost::asio::ssl::error::stream_truncated) {
    item.kind = PipeItem::Kind::end;
  } else if (ec) {
    item.kind = PipeItem::Kind::error;
    item.error = ec.message();
  } else if (ws.got_binary()) {
    item.kind = PipeItem::Kind::binary;
    const auto data = buffer.cdata();
    const auto* p = static_cast<const std::uint8_t*>(data.data());
    item.bytes.assign(p, p + data.size());
    buffer.clear();
  } else {
    item.kind = PipeItem::Kind::other;
    const auto data = buffer.cdata();
    const auto* p = static_cast<const std::uint8_t*>(data.data());
    item.bytes.assign(p, p + data.size());
    buffer.clear();
  }
  return item;
}

// Reads the next whole message of `ws` into `buffer`, one piece at a time;
// `piece` runs after each piece, `done` with the item. `keep` (copied into each
// step) holds what `ws` and `buffer` live in until `done` has run.
template <class Ws, class Keep>
void read_pipe_message(Ws& ws, boost::beast::flat_buffer& buffer, Keep keep, std::function<void()> piece,
                       std::function<void(PipeItem)> done) {
  ws.async_read_some(buffer, kPipeReadChunkBytes,
                     [&ws, &buffer, keep, piece = std::move(piece), done = std::move(done)](
                         const boost::system::error_code& ec, std::size_t) mutable {
                       piece();
                       if (!ec && !ws.is_message_done()) {
                         read_pipe_message(ws, buffer, std::move(keep), std::move(piece), std::move(done));
                         return;
                       }
                       done(pipe_item_of(ec, ws, buffer));
                     });
}

}  // namespace qorvat::network::zemk
