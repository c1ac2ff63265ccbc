#pragma once
// The relay pipe's login: the WebSocket target "/pipe?dev=KEY" with a fresh
// proof that the caller holds the device's secret key, a time stamp and the
// Ed25519 signature of a tagged digest of key and stamp, as the extra query keys
// "ts" and "sig". The service opens a pipe only for a proof younger than 600 s.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/ed25519.hpp"

namespace service_client {

inline constexpr std::int64_t kPipeLoginMaxAgeSeconds = 600;

struct PipeLogin {
  std::array<std::uint8_t, 32> device{};
  std::int64_t stamp = 0;  // Unix seconds
  std::array<std::uint8_t, 64> signature{};
  friend bool operator==(const PipeLogin&, const PipeLogin&) = default;
};

// BLAKE3("QORVAT_PIPE_LOGIN_v1" ‖ device ‖ stamp as 8 little-endian bytes).
std::array<std::uint8_t, 32> pipe_login_digest(const std::array<std::uint8_t, 32>& device, std::int64_t stamp);
PipeLogin sign_pipe_login(const primitives::Ed25519KeyPair& key, std::int64_t stamp);

// "/pipe?dev=" + 64 lower-case hex digits + "&ts=" + decimal stamp + "&sig=" + 128 hex digits.
std::string pipe_target(const PipeLogin& login);
// The login a target names; nothing when the path is not "/pipe" or a key is
// missing or malformed (unknown query keys are ignored).
std::optional<PipeLogin> parse_pipe_target(std::string_view target);
// The signature holds for the device key and the stamp lies within 600 s of `now_seconds`.
bool pipe_login_valid(const PipeLogin& login, std::int64_t now_seconds);

}  // namespace service_client
