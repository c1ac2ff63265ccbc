/*
 * Serialises a fleet op into the bytes its signers sign, and hashes those bytes together with the
 * signatures into the value the next op names as prev. Both steps have a layout for version 1 and
 * one for all other versions, and any change to field order or width would invalidate existing
 * signatures and links.
 */
#include <string_view>

#include "primitives/blake3.hpp"
#include "pq/fleet_op_hash.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {
namespace {

void put_u32(base::ByteWriter& w, std::size_t n) { w.u32_le(static_cast<std::uint32_t>(n)); }

}  // namespace

base::Bytes fleet_op_signing_bytes(const FleetOp& op) {
  base::ByteWriter w;
  const std::string_view tag = op.version == 1 ? "QORVAT_FLEET_OP_v1" : "QORVAT_FLEET_OP_v2";
  w.bytes(base::as_bytes(tag));
  w.bytes(op.hp).bytes(op.prev).u8(static_cast<std::uint8_t>(op.kind)).bytes(op.device);
  w.u64_le(static_cast<std::uint64_t>(op.time)).bytes(op.signer).bytes(op.identity);
  w.u64_le(static_cast<std::uint64_t>(op.consent_time));
  if (op.version == 1) {
    if (!op.consent.empty()) w.bytes(op.consent.front().signature);
  } else {
    const base::Bytes list = qxd::encode_egg_list(op.consent);
    // The length prefix marks where the variable-sized list ends, so its bytes cannot be read as
    // part of the next field.
    put_u32(w, list.size());
    w.bytes(list);
  }
  if (op.kind == FleetOpKind::checkpoint) w.u64_le(op.k).bytes(op.commit).u64_le(op.fanout_epoch);
  if (op.version != 1 && (op.kind == FleetOpKind::add || op.kind == FleetOpKind::declare)) {
    if (op.bundle) {
      const base::Bytes bundle = op.bundle->encode();
      put_u32(w, bundle.size());
      w.bytes(bundle);
    } else {
      // A missing bundle is written as length 0, so its absence is signed too.
      put_u32(w, 0);
    }
  }
  return w.take();
}

Key32 fleet_op_hash(const FleetOp& op) { return fleet_op_hash_over(op, fleet_op_signing_bytes(op)); }

// signing_bytes must come from the same op. Eggs and the identity binding enter only here, since
// they are themselves signatures over the signing bytes.
Key32 fleet_op_hash_over(const FleetOp& op, base::ByteView signing_bytes) {
  primitives::Blake3 h;
  h.update(signing_bytes);
  base::ByteWriter w;
  if (op.version == 1) {
    for (const qxd::Egg& egg : op.eggs) w.u8(egg.scheme).bytes(egg.signature);
    w.bytes(op.identity_binding);
  } else {
    put_u32(w, op.eggs.size());
    for (const qxd::Egg& egg : op.eggs) {
      w.u8(egg.scheme);
      put_u32(w, egg.signature.size());
      w.bytes(egg.signature);
    }
    put_u32(w, op.identity_binding.size());
    w.bytes(op.identity_binding);
  }
  h.update(w.view());
  Key32 out;
  const auto digest = h.finalize();
  std::copy(digest.begin(), digest.end(), out.begin());
  return out;
}

}  // namespace zemk
