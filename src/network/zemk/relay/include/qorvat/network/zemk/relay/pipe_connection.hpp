#pragma once
// The relay pipe's WebSocket behind a seam: a connector that opens one
// connection at a time, and a connection that reads one item at a time, sends
// pings and reports every control frame it sees. Every callback runs on the
// pipe's runtime; after close() a pending callback may still come and is
// ignored by its caller.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::network::zemk {

struct PipeItem {
  enum class Kind : std::uint8_t {
    binary,  // a binary message: `bytes`
    other,   // a text message: `bytes`
    close,   // the server's close message
    end,     // the end of the stream
    error,   // a read error: `error`
  };
  Kind kind = Kind::end;
  base::Bytes bytes;
  std::string error;
};

class PipeConnection {
 public:
  virtual ~PipeConnection() = default;
  // The next item; one read at a time.
  virtual void read(std::function<void(PipeItem)> done) = 0;
  // An empty ping, written out; an error text when it could not be.
  virtual void ping(std::function<void(std::expected<void, std::string>)> done) = 0;
  // Called for every ping, pong or close frame as it arrives.
  virtual void on_control(std::function<void()> heard) = 0;
  virtual void close() = 0;
  // What the read buffer holds room for now (any thread); 0 where there is none.
  virtual std::size_t read_capacity() const { return 0; }
};

class PipeConnector {
 public:
  virtual ~PipeConnector() = default;
  // Opens a connection to the service's pipe for this device, or gives the error text.
  virtual void connect(std::function<void(std::expected<std::shared_ptr<PipeConnection>, std::string>)> done) = 0;
};

// The largest frame the relay carries (a transfer's whole payload, sent as its
// relay fallback), and the room for the envelope around it.
inline constexpr std::size_t kMaxRelayFrameBytes = std::size_t{64} << 20;
inline constexpr std::size_t kRelayEnvelopeBytes = 4096;
// The largest message a pipe takes; a bigger one is a read error.
inline constexpr std::size_t kMaxPipeMessageBytes = kMaxRelayFrameBytes + kRelayEnvelopeBytes;
// A message is read this much at a time: the buffer grows with the bytes that
// arrive, never with the size a frame header declares.
inline constexpr std::size_t kPipeReadChunkBytes = std::size_t{64} << 10;

}  // namespace qorvat::network::zemk
