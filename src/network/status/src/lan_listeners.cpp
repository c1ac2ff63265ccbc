#include "qorvat/network/status/lan_listeners.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "base/unique_fd.hpp"
#include "logging/log.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

std::string errno_text() { return std::error_code(errno, std::system_category()).message(); }

// The lines of one family, in the order of the set-up.
struct Lines {
  std::string_view create, v6only, bind, join, nonblocking, convert, listening, rx, discovered, recv_error;
};
constexpr Lines kV4{"", "", "LAN: Could not bind multicast socket: {}", "LAN: Failed to join multicast group: {}",
                    "LAN: Failed to set non-blocking: {}", "LAN: Failed to convert socket: {}",
                    "LAN: Multicast listener on {}:{}", "LAN: Multicast RX {} bytes from {}",
                    "LAN: Discovered peer via multicast: {}", "LAN: Multicast recv error: {}"};
constexpr Lines kV6{"LAN: Could not create IPv6 socket", "LAN: Could not set IPV6_V6ONLY",
                    "LAN: Could not bind IPv6 multicast socket: {}", "LAN: Failed to join IPv6 multicast group: {}",
                    "LAN: Failed to set non-blocking: {}", "LAN: Failed to convert IPv6 socket: {}",
                    "LAN: IPv6 multicast listener on [{}]:{}", "LAN: IPv6 Multicast RX {} bytes from {}",
                    "LAN: Discovered peer via IPv6 multicast: {}", "LAN: IPv6 multicast recv error: {}"};

}  // namespace

LanListener::LanListener(boost::asio::io_context& io, const LanListenerConfig& config, const Key32& own_key,
                         StatusSender status, std::shared_ptr<LocalIp> local_ip)
    : v6_(config.group.is_v6()),
      config_(config),
      own_key_(own_key),
      status_(std::move(status)),
      local_ip_(std::move(local_ip)),
      socket_(io),
      pause_(io) {}

std::shared_ptr<LanListener> LanListener::start(boost::asio::io_context& io, const LanListenerConfig& config,
                                                const Key32& own_key, StatusSender status,
                                                std::shared_ptr<LocalIp> local_ip) {
  auto listener = std::make_shared<LanListener>(io, config, own_key, std::move(status), std::move(local_ip));
  if (!listener->set_up()) return nullptr;
  listener->wait();
  return listener;
}

bool LanListener::set_up() {
  const Lines& l = v6_ ? kV6 : kV4;
  const auto fail = [&](std::string_view line, bool with_error = true) {
    if (with_error) {
      info(line, {LogValue::of_text(errno_text())});
    } else {
      info(line);
    }
    return false;
  };
  base::UniqueFd s;
  if (v6_) {
    s.reset(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s) return fail(l.create, false);
    const int one = 1;
    if (::setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) return fail(l.v6only, false);
    (void)::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(config_.group.port);
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return fail(l.bind);
    ipv6_mreq m{};
    std::memcpy(&m.ipv6mr_multiaddr, config_.group.ip.octets.data(), 16);
    m.ipv6mr_interface = config_.v6_interface;
    if (::setsockopt(s.get(), IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m) != 0) return fail(l.join);
  } else {
    s.reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s) return fail(l.bind);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(config_.group.port);
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return fail(l.bind);
    const int one = 1;
    (void)::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    ip_mreq m{};
    std::memcpy(&m.imr_multiaddr, config_.group.ip.octets.data(), 4);
    std::memcpy(&m.imr_interface, config_.v4_interface.data(), 4);
    if (::setsockopt(s.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) return fail(l.join);
  }
  boost::system::error_code ec;
  socket_.assign(v6_ ? boost::asio::ip::udp::v6() : boost::asio::ip::udp::v4(), s.get(), ec);
  if (ec) {
    info(l.convert, {LogValue::of_text(ec.message())});
    return false;
  }
  s.release();
  // Non-blocking through Asio, which sets the descriptor's flag and keeps one of
  // its own: without that, a read finding nothing would wait for the next
  // datagram instead of ending the drain.
  socket_.non_blocking(true, ec);
  if (ec) {
    info(l.nonblocking, {LogValue::of_text(ec.message())});
    socket_.close(ec);
    return false;
  }
  info(l.listening,
       {LogValue::of_text(config_.group.ip.to_text()), LogValue::of_unsigned(config_.group.port)});
  return true;
}

void LanListener::wait() {
  socket_.async_wait(boost::asio::socket_base::wait_read, [weak = weak_from_this()](boost::system::error_code ec) {
    auto self = weak.lock();
    if (!self || ec == boost::asio::error::operation_aborted) return;
    self->drain();
  });
}

void LanListener::drain() {
  const Lines& l = v6_ ? kV6 : kV4;
  for (;;) {
    boost::asio::ip::udp::endpoint sender;
    boost::system::error_code ec;
    const std::size_t n = socket_.receive_from(boost::asio::buffer(buffer_), sender, 0, ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) break;
    if (ec == boost::asio::error::bad_descriptor) return;  // stopped
    if (ec) {
      info(l.recv_error, {LogValue::of_text(ec.message())});
      pause();
      return;
    }
    const SocketAddr from = udp::from_endpoint(sender);
    info(l.rx, {LogValue::of_unsigned(n), LogValue::of_text(from.to_text())});
    auto event = wire::parse_lan_discovery(base::ByteView(buffer_.data(), n), from, own_key_, *local_ip_);
    if (!event) continue;
    info(l.discovered, {LogValue::of_text(from.to_text())});
    std::visit([&](auto& e) { send_wake_event(status_, StatusUpdate(std::move(e))); }, *event);
  }
  wait();
}

void LanListener::pause() {
  pause_.expires_after(kLanErrorPause);
  pause_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    auto self = weak.lock();
    if (!self || ec) return;
    self->wait();
  });
}

void LanListener::stop() {
  boost::system::error_code ec;
  pause_.cancel();
  socket_.close(ec);
}

}  // namespace qorvat::network::status
