#pragma once
// The TCP receiver on the device's port: one document per connection, its
// length taken from the file-length value `l`, which must be the fourth header
// value within the first 64 bytes; at most 64 MiB; ceremony frames only, from
// contacts. Connections are read side by side, at most eight at once and two
// per source address. The first 64 bytes have a short deadline, the whole
// document one that follows its declared size, and the buffer grows only as
// bytes arrive. When all slots are taken, a connection from a source with none
// takes the slot of the one that has been idle longest (at least a second): a
// silent or slow peer costs its own connection and cannot lock others out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/bytes.hpp"
#include "logging/refusal_log.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/network/timer/timers.hpp"

namespace qorvat::network::tcp {

inline constexpr std::size_t kTcpPrefix = 64;
inline constexpr std::uint64_t kMaxTcpDocument = std::uint64_t{64} << 20;
// The first 64 bytes must come within this long.
inline constexpr std::chrono::seconds kTcpFirstBytesDeadline{5};
// The whole document: that, plus its length at this rate.
inline constexpr std::uint64_t kTcpMinBytesPerSecond = std::uint64_t{128} << 10;
inline constexpr std::size_t kMaxTcpConnections = 8;
inline constexpr std::size_t kMaxTcpConnectionsPerSource = 2;
// A connection that received nothing for this long may give its slot up.
inline constexpr std::chrono::seconds kTcpIdleBeforeDisplaced{1};

// The deadline of a whole document of `length` bytes, counted from the connection's start.
std::chrono::milliseconds tcp_document_deadline(std::uint64_t length);

// The document's length L from its first 64 bytes: the magic, three header
// values, then `l`, at most 64 MiB. The texts are the receiver's recv errors.
std::expected<std::uint64_t, std::string> tcp_document_length(std::span<const std::uint8_t, kTcpPrefix> prefix);

// What the receiver does with a whole document from `from`: the format check,
// the frame gate on the signer it names, and the three ceremony parsers; posts
// at most one event. With `refusals`, a refusal's line is written only when it
// admits it for the source's address.
void handle_tcp_document(status::StatusSender& status, const status::FrameGate& gate, base::ByteView doc,
                         const SocketAddr& from, base::Clock::Monotonic now, std::int64_t now_ticks,
                         logging::RefusalLog* refusals = nullptr);

class TcpReceiver : public std::enable_shared_from_this<TcpReceiver> {
 public:
  // Logs its start and begins accepting on `acceptor`. Runs until the io_context
  // stops or the receiver is closed.
  static std::shared_ptr<TcpReceiver> spawn(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor,
                                            status::GateTables gate,
                                            status::StatusSender status, timer::Timers& timers);

  TcpReceiver(boost::asio::ip::tcp::acceptor acceptor, status::GateTables gate,
              status::StatusSender status, timer::Timers& timers);

  SocketAddr local_addr() const;
  // Connections being read, and the bytes their buffers hold between them.
  std::size_t open_connections() const { return open_; }
  std::size_t held_bytes() const;
  // Connections read to their end or ended by a failure, since the start.
  std::uint64_t connections_ended() const { return ended_; }
  // Stops accepting and ends every connection.
  void close();

 private:
  class Connection;
  void accept();
  // Takes the connection in, displaces an idle one for it, or refuses it.
  void admit(boost::asio::ip::tcp::socket socket, const SocketAddr& peer);
  // Whether a line of this kind about `peer`'s address is to be written now.
  bool note(std::string_view what, const SocketAddr& peer);

  boost::asio::ip::tcp::acceptor acceptor_;
  status::GateTables gate_;
  status::StatusSender status_;
  // What a connection's source is refused, and its connections and documents,
  // written once per kind and address a minute: a flood of connections cannot
  // fill the log.
  logging::RefusalLog refusals_;
  timer::Timers& timers_;
  std::size_t open_ = 0;
  std::uint64_t ended_ = 0;
  std::vector<std::weak_ptr<Connection>> connections_;
};

// Spawns the receiver on the network thread's io_context.
std::shared_ptr<TcpReceiver> tcp_receiver_task(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor,
                                               status::GateTables gate,
                                               status::StatusSender status, timer::Timers& timers);

}  // namespace qorvat::network::tcp
