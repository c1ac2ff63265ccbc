/*
 * Assembles a version 2 fleet op from its parts and signs it with the device's keys.
 */
#include "zemk/fleet_sign.hpp"

namespace zemk {

FleetOp sign_fleet_op(const DeviceSigner& signer, const Key32& hp, const Key32& prev, FleetOpKind kind,
                      const Key32& device, std::int64_t time, const Key32& signer_key, const Key32& identity,
                      std::optional<FleetConsent> consent, std::optional<FleetCheckpoint> checkpoint,
                      std::optional<KeyBundle> bundle, std::uint16_t schemes) {
  FleetOp op;
  op.version = 2;
  op.kind = kind;
  op.hp = hp;
  op.prev = prev;
  op.device = device;
  op.time = time;
  op.signer = signer_key;
  op.identity = identity;
  if (consent) {
    op.consent_time = consent->time;
    op.consent = std::move(consent->eggs);
  }
  if (checkpoint) {
    op.commit = checkpoint->commit;
    op.k = checkpoint->k;
    op.fanout_epoch = checkpoint->fanout_epoch;
  }
  op.bundle = std::move(bundle);
  // Signing comes last because the bytes cover the fields set above; changing one of them
  // afterwards would break the eggs. signer_key must be the signer's own Ed25519 public key, or
  // the fold rejects the op.
  op.eggs = to_eggs(signer.sign(fleet_op_signing_bytes(op), schemes));
  return op;
}

}  // namespace zemk
