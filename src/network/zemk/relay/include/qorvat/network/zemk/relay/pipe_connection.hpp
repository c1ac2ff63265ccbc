#pragma once
// The relay pipe's WebSocket behind a seam: a connector that opens one
// connection at a time, and a connection that reads one item at a time, sends
// pings and reports every control frame it sees. Every callback runs on the
// pipe's runtime; after close() a pending callback may still come and is
// ignored by its caller.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::network::zemk {

struct PipeItem {
  enum class Kind : std::uint8_t {
    binary,  // a binary message: `bytes`
    other,   // a text message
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
};

class PipeConnector {
 public:
  virtual ~PipeConnector() = default;
  // Opens a connection to the service's pipe for this device, or gives the error text.
  virtual void connect(std::function<void(std::expected<std::shared_ptr<PipeConnection>, std::string>)> done) = 0;
};

// The largest message a pipe takes; a bigger one is a read error.
inline constexpr std::size_t kMaxPipeMessageBytes = std::size_t{64} << 20;

}  // namespace qorvat::network::zemk
