#pragma once
// The values the transfer layer's log lines carry.

#include <cstdio>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "logging/log_value.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::pt::detail {

using logging::LogValue;

inline LogValue addr(const SocketAddr& a) { return LogValue::of_addr(a.to_log()); }
inline LogValue letter(std::uint8_t l) { return LogValue::of_text(std::string(1, static_cast<char>(l))); }
inline LogValue num(std::uint64_t n) { return LogValue::of_unsigned(n); }
inline LogValue text(std::string s) { return LogValue::of_text(std::move(s)); }
// "true" or "false".
inline LogValue yes_no(bool b) { return LogValue::of_text(b ? "true" : "false"); }
// The first 4 bytes as 8 lower-case hexadecimal digits.
template <class Bytes32>
LogValue hex4(const Bytes32& b) {
  return LogValue::of_text(base::to_hex(base::ByteView(b.data(), 4)));
}
// `v` with `decimals` digits after the point ("{:.1}").
inline std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
inline void info(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::info, message, values);
}

}  // namespace qorvat::network::pt::detail
