#pragma once
// Fleet ops: the signed operations of an identity's fleet chain (genesis, add,
// remove, checkpoint, declare, lock, unlock), their value-list form inside
// documents, the canonical bytes their signatures cover and the hash that links
// each op to the next.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/value.hpp"
#include "zemk/key_bundle.hpp"

namespace zemk {

using Key32 = std::array<std::uint8_t, 32>;

enum class FleetOpKind : std::uint8_t { genesis = 0, add = 1, remove = 2, checkpoint = 3, declare = 4, lock = 5, unlock = 6 };
inline constexpr std::uint8_t kFleetOpKindCount = 7;

struct FleetOp {
  std::uint8_t version = 2;  // 1 or 2
  FleetOpKind kind = FleetOpKind::genesis;
  Key32 hp{};        // the identity's handle proof, the same in every op of a chain
  Key32 prev{};      // hash of the previous op; zero in the first
  Key32 device{};    // the device the op is about
  std::int64_t time = 0;
  Key32 signer{};
  Key32 identity{};  // genesis only
  base::Bytes identity_binding;  // genesis only, optional
  std::int64_t consent_time = 0;  // add and consented remove
  qxd::EggList consent;           // add and consented remove
  std::uint64_t k = 0;            // checkpoint only
  Key32 commit{};                 // checkpoint only
  std::uint64_t fanout_epoch = 0; // checkpoint only
  std::optional<KeyBundle> bundle;  // add and declare
  qxd::EggList eggs;                // the op's own signatures

  friend bool operator==(const FleetOp&, const FleetOp&) = default;
};

// Reads one op's values where they lie (an "op" field's values). Checks form
// only; the fold relates ops to each other.
std::expected<FleetOp, std::string> decode_fleet_op(qxd::ValueCursor values);
// The same over values in memory, written out and read back by the one decoder.
std::expected<FleetOp, std::string> decode_fleet_op(std::span<const qxd::QxdType> values);

// The op's value list as documents carry it (version-1 ops without a version value).
std::vector<qxd::QxdType> fleet_op_values(const FleetOp& op);

// The bytes the op's eggs and identity binding sign.
base::Bytes fleet_op_signing_bytes(const FleetOp& op);
// The link the next op's `prev` holds: commits to the content and the signatures.
Key32 fleet_op_hash(const FleetOp& op);

}  // namespace zemk
