#pragma once
// The credentials of a Wi-Fi Direct group: its SSID and passphrase, the device
// key of the peer that owns it and the credentials' epoch. A contact's record
// keeps one set per friend; generated credentials have no owner and epoch 0.

#include <array>
#include <cstdint>
#include <string>

namespace qorvat::network {

struct WfdCredentials {
  std::string ssid;
  std::string psk;  // the passphrase
  std::array<std::uint8_t, 32> go{};  // Ed25519 key of the group's owner; all zero when generated
  std::uint64_t epoch = 0;

  friend bool operator==(const WfdCredentials&, const WfdCredentials&) = default;
};

}  // namespace qorvat::network
