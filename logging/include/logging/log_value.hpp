#pragma once
// One typed value attached to a log record, and the socket address it can hold.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

struct sockaddr;

namespace logging {

// An IPv4 or IPv6 address with its port (flow label and scope are not kept).
struct SocketAddr {
  bool is_v6 = false;
  std::array<std::uint8_t, 16> ip{};  // IPv4 uses the first 4 bytes
  std::uint16_t port = 0;

  static SocketAddr v4(std::array<std::uint8_t, 4> address, std::uint16_t port);
  static SocketAddr v6(std::array<std::uint8_t, 16> address, std::uint16_t port);
  // AF_INET or AF_INET6 only; anything else gives 0.0.0.0:0.
  static SocketAddr from_sockaddr(const sockaddr* address);

  // "10.0.0.1:4383" or "[::1]:4383".
  std::string to_text() const;

  friend bool operator==(const SocketAddr&, const SocketAddr&) = default;
};

class LogValue {
 public:
  enum class Kind : std::uint8_t { Unsigned, Signed, Float, Flag, Text, Addr, Version };

  static LogValue of_unsigned(std::uint64_t v) { return LogValue(std::in_place_index<0>, v); }
  static LogValue of_signed(std::int64_t v) { return LogValue(std::in_place_index<1>, v); }
  static LogValue of_float(double v) { return LogValue(std::in_place_index<2>, v); }
  static LogValue of_flag(bool v) { return LogValue(std::in_place_index<3>, v); }
  static LogValue of_text(std::string v) {
    return LogValue(std::in_place_index<4>, std::move(v));
  }
  static LogValue of_addr(SocketAddr v) { return LogValue(std::in_place_index<5>, v); }
  static LogValue of_version(std::uint64_t v) {
    return LogValue(std::in_place_index<6>, v);
  }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  // Each accessor is valid only for its own kind.
  std::uint64_t as_unsigned() const { return std::get<0>(payload_); }
  std::int64_t as_signed() const { return std::get<1>(payload_); }
  double as_float() const { return std::get<2>(payload_); }
  bool as_flag() const { return std::get<3>(payload_); }
  const std::string& as_text() const { return std::get<4>(payload_); }
  const SocketAddr& as_addr() const { return std::get<5>(payload_); }
  std::uint64_t as_version() const { return std::get<6>(payload_); }

  // The display form used when a message is rendered.
  void append_display(std::string& out) const;
  std::string display() const;

  friend bool operator==(const LogValue&, const LogValue&) = default;

 private:
  using Payload = std::variant<std::uint64_t, std::int64_t, double, bool, std::string,
                               SocketAddr, std::uint64_t>;
  template <std::size_t I, class T>
  LogValue(std::in_place_index_t<I> index, T&& value) : payload_(index, std::forward<T>(value)) {}
  Payload payload_;
};

}  // namespace logging
