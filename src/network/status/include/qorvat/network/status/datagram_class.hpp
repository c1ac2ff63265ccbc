#pragma once
// The class of a datagram on the device's port, from its first byte and length.

#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::status {

enum class DatagramClass : std::uint8_t {
  audio,          // 0xC7 or 0xC8, at least 10 bytes
  video,          // 0xCA, at least 10 bytes
  express,        // 0xC9, at least 42 bytes
  transfer_data,  // 0x61 to 0x7A
  document,       // everything else, the empty datagram too
};

inline DatagramClass classify_datagram(base::ByteView d) {
  if (d.empty()) return DatagramClass::document;
  const std::uint8_t b = d[0];
  const std::size_t n = d.size();
  if (n >= 10 && (b == 0xC7 || b == 0xC8)) return DatagramClass::audio;
  if (n >= 10 && b == 0xCA) return DatagramClass::video;
  if (b == 0xC9 && n >= 42) return DatagramClass::express;
  if (b >= 0x61 && b <= 0x7A) return DatagramClass::transfer_data;
  return DatagramClass::document;
}

// The relay's zero source: 0.0.0.0 port 0, the source of what the relay brings.
inline const SocketAddr kRelaySource = SocketAddr::v4({0, 0, 0, 0}, 0);
inline bool is_relay_source(const SocketAddr& from) {
  return !from.is_v6() && from.port == 0 && from.is_unspecified();
}

// The away log's label of a datagram as classified (before the document path refines it).
inline std::string_view class_label(DatagramClass c, base::ByteView d, const SocketAddr& from) {
  switch (c) {
    case DatagramClass::audio:
    case DatagramClass::video: return "media";
    case DatagramClass::express: return "express";
    case DatagramClass::transfer_data:
      if (d[0] == 0x64) return "transfer data";
      break;
    case DatagramClass::document:
      if (!d.empty() && d[0] == 0x52) return "qxd";
      break;
  }
  if (!d.empty() && is_relay_source(from)) return "relay";
  return "other";
}

}  // namespace qorvat::network::status
