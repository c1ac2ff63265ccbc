#pragma once
// The bootstrap: a challenge signed by the service, then an announce signed by
// the device whose payload only the service can open (the challenge hash, the
// handle proof, our UDP port, our local IPv4 address and the handle-avatar
// key). The reply says at which address the service saw us and how many
// identities it knows. A refused stamp re-anchors the time base and reruns the
// exchange once.

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/http/relay.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "service_client/runtime.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network::zemk {

using wire::Key32;

// What a bootstrap runs on: the service (its async client, the pinned signing
// key and the sealing key), the runtime whose blocking pool runs the fleet
// step, the time base that stamps the announce and takes a refused stamp, the
// local address, and the clock for the challenge's stamp and the round trip.
struct BootstrapEnv {
  service_client::ZemkEndpoint endpoint;
  service_client::ProcessRuntime* runtime = nullptr;
  TimeBase* time = nullptr;
  LocalIp* local_ip = nullptr;
  base::Clock* clock = &base::system_clock();
  // The device's installed key set: when it is the signer's, its schemes sign
  // the announce; otherwise Ed25519 alone.
  const qxd::DeviceKeys* installed = nullptr;
};

// Why a bootstrap failed, for the callers that answer each differently:
// `device_locked`, the service's refusal of a fleet-locked device;
// `not_in_fleet` and `device_owned`, fleet membership's own kinds; `other`,
// any other failure. The message is the text shown and logged.
struct BootstrapError {
  enum class Kind : std::uint8_t { device_locked, not_in_fleet, device_owned, other };
  Kind kind = Kind::other;
  std::string message;
};

struct BootstrapOutcome {
  std::vector<wire::PeerRecord> peers;  // nothing fills it
  std::optional<BootstrapError> error;
  std::optional<SocketAddr> observed;
  std::uint32_t identities_known = 0;
};

struct AnnounceOk {
  std::optional<SocketAddr> observed;
  std::uint16_t port = 0;
  std::uint32_t identities_known = 0;
  friend bool operator==(const AnnounceOk&, const AnnounceOk&) = default;
};

// The whole bootstrap: one run, and one more after a refused stamp.
boost::asio::awaitable<BootstrapOutcome> bootstrap_step(const BootstrapEnv& env, const ::zemk::DeviceSigner& keys,
                                                        const Key32& party_seed, Key32 handle_proof,
                                                        std::uint16_t port);
// bootstrap_step run to completion on env.runtime, blocking the calling thread
// (never a runtime thread).
BootstrapOutcome run_bootstrap(const BootstrapEnv& env, const ::zemk::DeviceSigner& keys, const Key32& party_seed,
                               const Key32& handle_proof, std::uint16_t port);
// The bootstrap behind the network thread's seam, for one identity.
class ServiceBootstrap final : public http::Bootstrap {
 public:
  ServiceBootstrap(BootstrapEnv env, const Key32& party_seed, const Key32& handle_proof)
      : env_(std::move(env)), party_seed_(party_seed), handle_proof_(handle_proof) {}
  http::BootstrapOutcome bootstrap_step(const primitives::Ed25519KeyPair& identity, std::uint16_t udp_port) override;

 private:
  BootstrapEnv env_;
  Key32 party_seed_;
  Key32 handle_proof_;
};

// One run of the exchange.
boost::asio::awaitable<std::expected<AnnounceOk, BootstrapError>> bootstrap_announce(
    const BootstrapEnv& env, const ::zemk::DeviceSigner& keys, const Key32& party_seed, Key32 handle_proof,
    std::uint16_t port);

// The challenge document: version 9, stamped now from the wall clock, one
// section "challenge" without fields, no signer.
std::expected<base::Bytes, std::string> build_challenge_request(base::Clock& clock);
// The challenge hash of a reply signed by `service_key`.
std::expected<Key32, std::string> verify_zemk_challenge(base::ByteView reply, const qxd::PinnedKey& service_key);
// Ed25519 key of BLAKE3(device seed ‖ party seed ‖ "handle-avatar").
primitives::Ed25519KeyPair derive_handle_avatar_key(const ::zemk::DeviceSigner& keys, const Key32& party_seed);

// What the announce seals and where it seals it to.
struct AnnounceValues {
  Key32 challenge{};
  Key32 handle_proof{};
  std::uint16_t port = 0;
  std::optional<Ipv4Octets> local_ip;
  std::optional<Key32> avatar_key;
};
// The sealed values back to back: hb, hP, u, the optional u8 tensor [4], the optional ke.
base::Bytes announce_sealed_values(const AnnounceValues& values);
// Ephemeral X25519 public key, 12-byte nonce, AES-256-GCM ciphertext and tag,
// under X25519(ephemeral, sealing key) used as the key. Error: "Encryption error: {}".
std::expected<base::Bytes, std::string> seal_announce_payload(base::ByteView values, const Key32& sealing_key);
// The signed announce document stamped `created_ticks`: section "announce",
// field "payload" with the payload wrapped under encoding byte 'e'.
std::expected<base::Bytes, std::string> build_announce_request(const ::zemk::DeviceSigner& keys,
                                                               const AnnounceValues& values,
                                                               const Key32& sealing_key, std::int64_t created_ticks,
                                                               const qxd::DeviceKeys* installed = nullptr);

// The "announce_ok" of a reply signed by `service_key`.
std::expected<AnnounceOk, std::string> parse_bootstrap_reply(base::ByteView reply, const qxd::PinnedKey& service_key);

// The reply rules of both requests: the body on 2xx without a refusal, else the
// failure; a "device_locked" refusal is its own kind.
std::expected<base::Bytes, BootstrapError> read_bootstrap_reply(std::string_view op,
                                                             const std::expected<service_client::HttpReply, std::string>& reply,
                                                             const qxd::PinnedKey& service_key);
// The text of a reply that is neither a refusal nor a success.
std::string describe_zemk_status(std::string_view op, std::uint16_t status);

// "10.0.0.1:4383", "[2001:db8::1]:4383"; none for none.
std::optional<std::string> socket_addr_text(const std::optional<SocketAddr>& addr);
std::string unknown_if_none(const std::optional<std::string>& text);

// The round trip in ticks of a run that took `elapsed`: 0 when negative, saturated.
std::int64_t round_trip_ticks(std::chrono::nanoseconds elapsed);

}  // namespace qorvat::network::zemk
