/*
 * Turns a FleetOp into the flat, ordered list of values that decode_fleet_op reads back. The
 * values carry no names, so order and kind are all the decoder has: any change here needs the same
 * change there.
 */
#include "qxd/orven_time.hpp"
#include "zemk/fleet_op.hpp"
#include "fleet_values.hpp"

namespace zemk {
namespace {

using detail::bytes_value;
using detail::time_value;

using qxd::Kind;
using qxd::QxdType;

// Version 1 carries a single Ed25519 consent as its raw bytes.
base::Bytes consent_bytes(const FleetOp& op) {
  // Version 1 has room for one signature, so the first consent is written without its scheme. An
  // empty list becomes an empty ge, which read_consent turns back into an empty list.
  if (op.version == 1) return op.consent.empty() ? base::Bytes{} : op.consent.front().signature;
  return qxd::encode_egg_list(op.consent);
}

}  // namespace

std::vector<QxdType> fleet_op_values(const FleetOp& op) {
  std::vector<QxdType> v;
  // Version 1 writes no version value. The decoder recognises it because the first value is then
  // the hP itself.
  if (op.version != 1) v.push_back(QxdType::u(op.version));
  v.push_back(bytes_value(Kind::hP, op.hp));
  v.push_back(bytes_value(Kind::hb, op.prev));
  v.push_back(QxdType::u(static_cast<std::uint8_t>(op.kind)));
  v.push_back(bytes_value(Kind::ke, op.device));
  v.push_back(time_value(op.time));
  v.push_back(bytes_value(Kind::ke, op.signer));
  switch (op.kind) {
    case FleetOpKind::genesis:
      v.push_back(bytes_value(Kind::ke, op.identity));
      // Leaving out an optional ge is unambiguous, since what may follow is an egg's scheme number
      // and never a ge.
      if (!op.identity_binding.empty()) v.push_back(QxdType::bytes(Kind::ge, op.identity_binding));
      break;
    case FleetOpKind::add:
      v.push_back(time_value(op.consent_time));
      v.push_back(QxdType::bytes(Kind::ge, consent_bytes(op)));
      if (op.bundle) v.push_back(QxdType::bytes(Kind::ge, op.bundle->encode()));
      break;
    case FleetOpKind::remove:
      // Without consent both values are left out. The decoder peeks for a time to tell the two
      // forms apart, so time and signature must be written together.
      if (!op.consent.empty()) {
        v.push_back(time_value(op.consent_time));
        v.push_back(QxdType::bytes(Kind::ge, consent_bytes(op)));
      }
      break;
    case FleetOpKind::checkpoint:
      v.push_back(QxdType::u(op.k));
      v.push_back(bytes_value(Kind::hb, op.commit));
      v.push_back(QxdType::u(op.fanout_epoch));
      break;
    case FleetOpKind::declare:
      if (op.bundle) v.push_back(QxdType::bytes(Kind::ge, op.bundle->encode()));
      break;
    case FleetOpKind::lock:
    case FleetOpKind::unlock:
      break;
  }
  for (const qxd::Egg& egg : op.eggs) {
    v.push_back(QxdType::u(egg.scheme));
    v.push_back(QxdType::bytes(Kind::ge, egg.signature));
  }
  return v;
}

}  // namespace zemk
