#pragma once
// The fan-out of the fleet key: the key wrapped once for every member device
// (X25519 towards the member's Ed25519 key, a BLAKE3 wrap key, XChaCha20-Poly1305),
// its "QFO" v3 frame as the discovery service stores it, the fetch from the
// service, the unwrap by trial and the open with its header checks.
//
// A reader never takes a fan-out on the service's word alone: its epoch bundle
// must belong to the key the wraps carry, its publisher must be a current,
// unlocked member of the folded fleet chain, and its revision must not be older
// than the newest one this device has accepted.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/key_bundle.hpp"

namespace zemk {

using FleetKey = base::Secret<32>;

inline constexpr std::uint32_t kMaxFanoutWraps = 1024;
inline constexpr std::uint8_t kFanoutVersion = 3;

struct FanoutWrap {
  Key32 ephemeral{};  // X25519 public key of this wrap's one-time key
  Key32 check{};      // second half of the wrap key output
  base::Bytes sealed; // the fleet key and its tag (48 bytes when written here)
  friend bool operator==(const FanoutWrap&, const FanoutWrap&) = default;
};

struct Fanout {
  std::uint64_t revision = 0;
  Key32 fingerprint{};
  Key32 publisher{};
  KeyBundle epoch_bundle;
  std::vector<FanoutWrap> wraps;
  friend bool operator==(const Fanout&, const Fanout&) = default;
};

// --- keys -------------------------------------------------------------------------

// derive_key("qorvat.fleetkey.fp.v1", key): names a fleet key without revealing it.
Key32 fleet_key_fingerprint(std::span<const std::uint8_t, 32> fleet_key);
// The public bundle of the key set derived from derive_key("QORVAT_FLEET_EPOCH_SIGNING_v1",
// key). CPU-heavy (a Falcon-512 and a SPHINCS+ key generation).
KeyBundle epoch_key_bundle(std::span<const std::uint8_t, 32> fleet_key);

// The X25519 form of a member's Ed25519 key. Each key is converted once per
// process and remembered (the conversion checks the point and costs about as much
// as the key agreement itself); a key that is not a valid point is refused with
// the conversion's text every time and never remembered.
std::expected<Key32, std::string> member_x25519(const Key32& member);

// The first 64 bytes of the BLAKE3 XOF of "QORVAT_FLEET_FANOUT_v", 3, and the seven
// 32-byte inputs: the AEAD key (0-31) and the check value (32-63).
base::Secret<64> fanout_wrap_key(const Key32& hp, const Key32& fingerprint, const Key32& member,
                                 const Key32& ephemeral_public, const Key32& member_x25519,
                                 std::span<const std::uint8_t, 32> shared, const Key32& handle_seed);

// One wrap per member, in order. Errors: "fanout: bad member pubkey", "fanout: member
// pubkey is low-order", "fanout: seal failed"; no partial list.
std::expected<std::vector<FanoutWrap>, std::string> seal_fanout(const Key32& hp,
                                                                std::span<const std::uint8_t, 32> fleet_key,
                                                                std::span<const Key32> members,
                                                                const Key32& handle_seed);

// The key of the first wrap made for `own` whose plaintext has `fingerprint`, or none.
std::optional<FleetKey> unwrap_fanout_key(const Key32& hp, const Key32& fingerprint,
                                          std::span<const FanoutWrap> wraps,
                                          const primitives::Ed25519KeyPair& own, const Key32& handle_seed);

// --- frame ---------------------------------------------------------------------------

base::Bytes encode_fanout_frame(std::uint64_t revision, const Key32& fingerprint, const Key32& publisher,
                                std::span<const SchemeEntry> epoch_bundle, std::span<const FanoutWrap> wraps);
// Errors (all begin "fanout:"): "fanout: truncated", "fanout: bad magic", "fanout:
// version mismatch", "fanout: epoch bundle: {}", "fanout: implausible wrap count".
// Bytes after the last wrap are ignored.
std::expected<Fanout, std::string> decode_fanout_frame(base::ByteView frame);

// --- trust ------------------------------------------------------------------------------

// What a fan-out must agree with before its key is used: the fleet's current
// unlocked members (the publisher must be one) and the oldest revision this
// device still accepts.
struct FanoutTrust {
  std::vector<Key32> members;
  std::uint64_t min_revision = 0;
};

// The fold's members less its locked devices and `locked_out`.
std::vector<Key32> unlocked_members(const FleetFold& fold, std::span<const Key32> locked_out = {});

// Errors: "fanout: publisher is not a current member of the fleet — refusing it",
// "fanout: revision {} is older than revision {} already seen — refusing it".
std::expected<void, std::string> check_fanout_source(std::uint64_t revision, const Key32& publisher,
                                                     const FanoutTrust& trust);

// The key this device's wrap carries; nothing when it has no wrap. Errors: those of
// check_fanout_source, and "fanout: header epoch bundle does not match the fleet key
// — tampered header".
std::expected<std::optional<FleetKey>, std::string> open_fanout(const Fanout& fanout, const Key32& hp,
                                                                const primitives::Ed25519KeyPair& own,
                                                                const Key32& handle_seed, const FanoutTrust& trust);

// --- service ------------------------------------------------------------------------------

using ZemkEndpoint = service_client::ZemkEndpoint;

// What the slot holds: the frame bytes, or nothing. `not_found` tells the service's
// own "not_found" apart from a reply that carries no usable "bl".
struct FanoutBlob {
  std::optional<base::Bytes> frame;
  bool not_found = false;
};

// "fanout_get". Errors: "zemk request build: {}", the transport's text, "zemk
// fanout_get {}: {}", "ZEMK transport {}", the verifier's text.
std::expected<FanoutBlob, std::string> fetch_fanout_blob(const ZemkEndpoint& endpoint, const Key32& hp,
                                                         base::Clock& clock = base::system_clock());

struct FanoutFetch {
  std::optional<Fanout> fanout;
  bool not_found = false;  // the service said "not_found"
};
// Why a fetch failed: `bad_frame`, the slot's frame does not decode (the decoder's
// "fanout: ..." texts); `service`, the fetch itself failed (fetch_fanout_blob's texts).
struct FanoutFetchError {
  enum class Kind : std::uint8_t { bad_frame, service };
  Kind kind = Kind::service;
  std::string message;
};

// fetch_fanout_blob, then decode_fanout_frame.
std::expected<FanoutFetch, FanoutFetchError> fetch_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                          base::Clock& clock = base::system_clock());
// The decoded fan-out, or nothing when none is published.
std::expected<std::optional<Fanout>, FanoutFetchError> decode_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                                     base::Clock& clock = base::system_clock());

// The fleet key from the published fan-out for a device that holds none: nothing when
// no fan-out is published, the frame is damaged (a `bad_frame` fetch) or
// this device has no wrap; other errors are returned. The publisher is checked
// against the chain fetched with fetch_folded_fleet_chain, less `locked_out`.
std::expected<std::optional<FleetKey>, std::string> recover_fleet_key_from_fanout(
    const ZemkEndpoint& endpoint, const Key32& hp, const primitives::Ed25519KeyPair& own, const Key32& handle_seed,
    std::uint64_t min_revision = 0, std::span<const Key32> locked_out = {},
    base::Clock& clock = base::system_clock());

}  // namespace zemk
