/*
 * Provides the sockets beacons are sent from, in two forms: real ones over Boost.Asio, and
 * recording ones that touch no network. Both are obtained through a bind call that returns either
 * a ready socket or an error. The recording form writes what happens to its sockets into its
 * factory's shared lists, in call order, and can be told to refuse binds or sends.
 */
#include "qorvat/network/udp/beacon_sockets.hpp"

#include <netinet/in.h>

#include <algorithm>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include "base/close_on_exec.hpp"
#include "base/format.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::udp {

namespace {

namespace ip = boost::asio::ip;

// Owns a private io_context that is not run here, as the calls made on the socket are all
// synchronous.
class SystemBeaconSocket final : public BeaconSocket {
 public:
  explicit SystemBeaconSocket(std::unique_ptr<boost::asio::io_context> io) : io_(std::move(io)), socket_(*io_) {}
  std::error_code set_multicast_ttl(int hops) override {
    boost::system::error_code ec;
    socket_.set_option(ip::multicast::hops(hops), ec);
    return ec;
  }
  std::error_code set_broadcast() override {
    boost::system::error_code ec;
    socket_.set_option(boost::asio::socket_base::broadcast(true), ec);
    return ec;
  }
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override {
    auto endpoint = to_endpoint(to);
    // to_endpoint leaves the flow info out, so it is put straight into the native address, in
    // network byte order.
    if (to.is_v6()) reinterpret_cast<sockaddr_in6*>(endpoint.data())->sin6_flowinfo = htonl(to.flowinfo);
    boost::system::error_code ec;
    socket_.send_to(boost::asio::buffer(bytes.data(), bytes.size()), endpoint, 0, ec);
    if (ec) return std::unexpected(std::error_code(ec));
    return {};
  }
  ip::udp::socket& socket() { return socket_; }

 private:
  // Must stay declared before socket_: the socket is built from this context and has to be
  // destroyed before it.
  std::unique_ptr<boost::asio::io_context> io_;
  ip::udp::socket socket_;
};

// Holds a reference to its factory, which must outlive it, since even the destructor appends to
// the call list.
class RecordingBeaconSocket final : public BeaconSocket {
 public:
  RecordingBeaconSocket(RecordingBeaconSockets& owner, SocketAddr local) : owner_(owner), local_(local) {}
  ~RecordingBeaconSocket() override { owner_.calls.push_back("close"); }
  std::error_code set_multicast_ttl(int hops) override {
    owner_.calls.push_back(base::format("ttl {}", hops));
    return {};
  }
  std::error_code set_broadcast() override {
    owner_.calls.push_back("broadcast");
    return {};
  }
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override {
    owner_.calls.push_back(base::format("send {} bytes to {}", bytes.size(), to.to_text()));
    // A refused send has already been logged in calls but leaves no entry in sent.
    if (owner_.fail_sends) return std::unexpected(owner_.fail_sends);
    owner_.sent.push_back({base::Bytes(bytes.begin(), bytes.end()), to, local_});
    return {};
  }

 private:
  RecordingBeaconSockets& owner_;
  SocketAddr local_;
};

}  // namespace

// The socket stays in blocking mode, and an IPv6 one keeps the default IPv6-only setting.
std::expected<std::unique_ptr<BeaconSocket>, std::error_code> SystemBeaconSockets::bind(const SocketAddr& local) {
  auto s = std::make_unique<SystemBeaconSocket>(std::make_unique<boost::asio::io_context>());
  const auto endpoint = to_endpoint(local);
  boost::system::error_code ec;
  s->socket().open(endpoint.protocol(), ec);
  if (!ec) base::set_close_on_exec(s->socket().native_handle());
  if (!ec) s->socket().bind(endpoint, ec);
  if (ec) return std::unexpected(std::error_code(ec));
  return s;
}

std::expected<std::unique_ptr<BeaconSocket>, std::error_code> RecordingBeaconSockets::bind(const SocketAddr& local) {
  // Logged before the refusal check, so a refused bind still shows in calls, though with no
  // "close" after it.
  calls.push_back("bind " + local.to_text());
  if (std::find(refuse_bind.begin(), refuse_bind.end(), local) != refuse_bind.end()) {
    return std::unexpected(std::make_error_code(std::errc::address_not_available));
  }
  return std::make_unique<RecordingBeaconSocket>(*this, local);
}

}  // namespace qorvat::network::udp
