#pragma once
// What the TCP tests share: an io_context with manual timers, the log lines
// written, and loopback listeners that never take their connections.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/clock.hpp"
#include "base/testing/sandbox.hpp"
#include "base/unique_fd.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/timer/timers.hpp"

namespace qorvat::network::tcp::testing {

// A loopback listener that never accepts. With a backlog of 0 the kernel
// completes one handshake into its queue; with that slot taken (fill()), later
// connection attempts get no answer at all.
class SilentListener {
 public:
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_.get(), 0) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(a.sin_port);
  }
  SocketAddr address() const { return SocketAddr::v4({127, 0, 0, 1}, port_); }
  // Takes the one queue slot with a connection of its own.
  void fill() {
    filler_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(filler_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "filler connect";
  }

 private:
  base::UniqueFd fd_;
  base::UniqueFd filler_;
  std::uint16_t port_ = 0;
};

struct TcpTest : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    logging::flush_log();
    return logging::read_log_texts();
  }
  std::size_t count_logged(std::string_view needle) {
    const auto lines = logged();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
  }
  // Runs the ready handlers, as often as new ones become ready.
  void poll() {
    io.restart();
    io.poll();
  }
  // Runs the loop until `done` holds, for at most `limit` of real time (socket work
  // on loopback); false when the limit passed first.
  template <class Pred>
  bool run_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      io.restart();
      io.run_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  boost::asio::io_context io;
  base::ManualClock clock;
  timer::ManualTimers timers{io, clock};
};

}  // namespace qorvat::network::tcp::testing
