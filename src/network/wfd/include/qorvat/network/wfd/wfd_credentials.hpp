#pragma once
// The credentials of a Wi-Fi Direct group: its SSID and passphrase, the device
// key of the peer that owns it and the credentials' epoch. A contact's record
// keeps one set per friend; generated credentials have no owner and epoch 0.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qorvat::network {

struct WfdCredentials {
  std::string ssid;
  std::string psk;  // the passphrase
  std::array<std::uint8_t, 32> go{};  // Ed25519 key of the group's owner; all zero when generated
  std::uint64_t epoch = 0;

  friend bool operator==(const WfdCredentials&, const WfdCredentials&) = default;
};

// "DIRECT-qo-" and 8 characters of the 32-letter alphabet (18 in all); a
// passphrase is 32 characters of the 62-letter alphabet.
inline constexpr std::string_view kWfdSsidPrefix = "DIRECT-qo-";
inline constexpr std::string_view kWfdSsidAlphabet = "abcdefghijklmnopqrstuvwxyz234567";
inline constexpr std::string_view kWfdPskAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kWfdSsidDraws = 8;
inline constexpr std::size_t kWfdPskDraws = 32;

// Credentials from 40 random bytes: the SSID's 8 characters from the first 8
// (each byte's low five bits), the passphrase from the next 32 (each byte mod 62).
WfdCredentials wfd_credentials_from(std::span<const std::uint8_t, kWfdSsidDraws + kWfdPskDraws> random);

// Fresh credentials from the operating system's random source.
WfdCredentials wfd_generate_credentials();

}  // namespace qorvat::network
