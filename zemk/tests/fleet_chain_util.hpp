#pragma once
// Building fleet chains in tests: ops made, linked and signed by test devices.

#include <cstdint>
#include <optional>
#include <vector>

#include "qxd/egg_list.hpp"
#include "test_keys.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/fleet_sign.hpp"

namespace zemk::testing {

inline constexpr std::int64_t kOpTime = 1'000'000'000'000'000;

// Ed25519-only device `fill`, or one with a Falcon-512 key as well.
inline DeviceSigner ed_device(std::uint8_t fill) { return DeviceSigner::ed25519_only(ed_key(fill)); }
inline DeviceSigner falcon_device(std::uint8_t fill) { return DeviceSigner::full(quick_keys(fill)); }

inline Key32 key_of(const DeviceSigner& d) { return d.ed25519_public_key(); }

// The (Ed25519, Falcon-512) bundle of a falcon_device.
inline KeyBundle ed_falcon_bundle(const DeviceSigner& d) {
  const auto pub = key_of(d);
  return *validate_key_bundle({{kSchemeEd25519, base::Bytes(pub.begin(), pub.end())},
                               {kSchemeFalcon512, d.full_keys()->falcon_verifying_key}});
}

// Signs `op` as it stands with `signer` (replacing its eggs).
inline FleetOp signed_by(FleetOp op, const DeviceSigner& signer, std::uint16_t schemes = 1) {
  op.signer = key_of(signer);
  op.eggs = to_eggs(signer.sign(fleet_op_signing_bytes(op), schemes));
  return op;
}

// Consent eggs of `device` for joining (or leaving) the fleet of `hp` at `time`.
inline qxd::EggList join_consent(const DeviceSigner& device, const Key32& hp, std::int64_t time,
                                 std::uint16_t schemes = 1) {
  return to_eggs(device.sign(bind_request_message(hp, key_of(device), time), schemes));
}
inline qxd::EggList leave_consent(const DeviceSigner& device, const Key32& hp, std::int64_t time,
                                  std::uint16_t schemes = 1) {
  return to_eggs(device.sign(depart_request_message(hp, key_of(device), time), schemes));
}

struct ChainBuilder {
  Key32 hp = filled32(0x11);
  std::vector<FleetOp> ops;

  Key32 head() const { return ops.empty() ? Key32{} : fleet_op_hash(ops.back()); }

  // An unsigned op of `kind` about `device`, linked to the head.
  FleetOp op(FleetOpKind kind, const Key32& device) const {
    FleetOp o;
    o.kind = kind;
    o.hp = hp;
    o.prev = head();
    o.device = device;
    o.time = kOpTime;
    return o;
  }

  ChainBuilder& push(FleetOp o, const DeviceSigner& signer, std::uint16_t schemes = 1) {
    ops.push_back(signed_by(std::move(o), signer, schemes));
    return *this;
  }

  ChainBuilder& genesis(const DeviceSigner& d, std::uint16_t schemes = 1) {
    FleetOp o = op(FleetOpKind::genesis, key_of(d));
    o.identity = filled32(0x77);
    return push(std::move(o), d, schemes);
  }
  ChainBuilder& add(const DeviceSigner& by, const DeviceSigner& joining, std::optional<KeyBundle> bundle = {},
                    std::uint16_t schemes = 1, std::uint16_t consent_schemes = 1) {
    FleetOp o = op(FleetOpKind::add, key_of(joining));
    o.consent_time = kOpTime;
    o.consent = join_consent(joining, hp, kOpTime, consent_schemes);
    o.bundle = std::move(bundle);
    return push(std::move(o), by, schemes);
  }
  ChainBuilder& declare(const DeviceSigner& d, KeyBundle bundle, std::uint16_t schemes) {
    FleetOp o = op(FleetOpKind::declare, key_of(d));
    o.bundle = std::move(bundle);
    return push(std::move(o), d, schemes);
  }
  ChainBuilder& simple(FleetOpKind kind, const DeviceSigner& by, const Key32& device, std::uint16_t schemes = 1) {
    return push(op(kind, device), by, schemes);
  }
};

// One op of every kind in both versions.
inline std::vector<FleetOp> every_kind_chain() {
  const auto a = ed_device(0xA1);
  const auto fb = falcon_device(0xB5);
  ChainBuilder c;
  const auto identity = ed_key(0x77);
  FleetOp g = c.op(FleetOpKind::genesis, key_of(a));
  g.identity = identity.public_key();
  g.signer = key_of(a);
  const auto binding = identity.sign(fleet_op_signing_bytes(g));
  g.identity_binding.assign(binding.begin(), binding.end());
  c.push(g, a);
  c.add(a, fb, ed_falcon_bundle(fb), 1, 3);
  c.declare(fb, ed_falcon_bundle(fb), 3);
  FleetOp cp = c.op(FleetOpKind::checkpoint, key_of(a));
  cp.k = 1;
  cp.commit = filled32(8);
  cp.fanout_epoch = 1'000'000'000'000ULL;
  c.push(cp, a);
  c.simple(FleetOpKind::lock, a, key_of(fb)).simple(FleetOpKind::unlock, a, key_of(fb));
  FleetOp rm = c.op(FleetOpKind::remove, key_of(fb));
  rm.consent_time = kOpTime - 1;
  rm.consent = leave_consent(fb, c.hp, rm.consent_time, 3);
  c.push(rm, a);
  // Version 1: an add with a single Ed25519 consent, and a plain remove.
  const auto d = ed_device(0xD4);
  FleetOp add1 = c.op(FleetOpKind::add, key_of(d));
  add1.version = 1;
  add1.consent_time = kOpTime;
  add1.consent = join_consent(d, c.hp, kOpTime);
  c.push(add1, a);
  FleetOp rm1 = c.op(FleetOpKind::remove, key_of(d));
  rm1.version = 1;
  c.push(rm1, d);
  return c.ops;
}

}  // namespace zemk::testing
