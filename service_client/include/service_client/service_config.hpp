#pragma once
// Where the discovery service is and how the program talks to it: the one place
// of its build-time settings. The program always runs with these; only tests
// (through the API, never the environment) point a client elsewhere.
//
// Until a real service exists the base URL is a closed port on the loopback
// address: every call fails at once with "No connection to ZEMK", and nothing
// leaves the machine, not even a name lookup. The pinned key is the public half
// of a key pair made for the project; its secret half is not in the repository.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service_client {

inline constexpr const char* kShippedZemkUrl = "https://127.0.0.1:1";
// Ed25519 public key the service signs its replies with.
inline constexpr std::array<std::uint8_t, 32> kShippedZemkSigningKey = {
    0xd8, 0xaa, 0x43, 0x0c, 0xd7, 0x14, 0x21, 0x52, 0x30, 0x8f, 0x6e, 0xdb, 0x09, 0x78, 0x3d, 0x32,
    0xdc, 0x38, 0xe0, 0x35, 0x43, 0x77, 0xee, 0x65, 0xbb, 0xf4, 0x2f, 0x69, 0xf7, 0x84, 0xf0, 0x6e};

// X25519 public key the service opens announce payloads with.
inline constexpr std::array<std::uint8_t, 32> kShippedZemkSealingKey = {
    0x59, 0x45, 0xb0, 0xb9, 0x96, 0xf3, 0x26, 0x3b, 0x3f, 0x51, 0x0b, 0x73, 0x42, 0x37, 0xaa, 0xbc,
    0xab, 0x05, 0x57, 0x5b, 0xb3, 0x79, 0xf6, 0x7d, 0x04, 0x4a, 0xe8, 0xa4, 0x34, 0x6a, 0x61, 0x19};

// The largest reply body a client takes (the largest document the program takes
// anywhere); more is a transport failure.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{64} << 20;

// Time-outs of the service calls.
inline constexpr std::chrono::milliseconds kZemkRequestTimeout{15'000};  // zemk_request
inline constexpr std::chrono::milliseconds kBlobCallTimeout{30'000};     // blob and ideas calls
inline constexpr std::chrono::milliseconds kAsyncCallTimeout{10'000};    // phonebook, relay, bootstrap
inline constexpr std::chrono::milliseconds kSharedBlockingTimeout{30'000};

struct ServiceConfig {
  // "https://HOST[:PORT]" with no path (a lone "/" is allowed).
  std::string base_url = kShippedZemkUrl;
  // Certificate authorities: a PEM file, or PEM text; with neither, the system's store.
  std::string ca_file;
  std::string ca_pem;
  std::optional<std::array<std::uint8_t, 32>> signing_key = kShippedZemkSigningKey;
  std::array<std::uint8_t, 32> sealing_key = kShippedZemkSealingKey;
  // Every request's deadline is the smaller of its call's time-out and this cap.
  std::chrono::milliseconds blocking_timeout = kSharedBlockingTimeout;
  std::optional<std::chrono::milliseconds> async_timeout;  // none: the call's own
  std::size_t max_reply_bytes = kMaxReplyBytes;
};

// The scheme, host and port of a base URL with any path cut off, followed by
// `path`: ("https://h:1/x", "/status") gives "https://h:1/status".
std::string service_url_for_path(const std::string& base_url, std::string_view path);

// The settings the program is built with.
inline ServiceConfig shipped_service_config() { return ServiceConfig{}; }

// The deadline of one request: the call's time-out, capped by the client's.
inline std::chrono::milliseconds request_deadline(std::chrono::milliseconds call,
                                                  std::optional<std::chrono::milliseconds> cap) {
  return cap && *cap < call ? *cap : call;
}

}  // namespace service_client
