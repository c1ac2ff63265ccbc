/*
 * Builds signed group records for tests, with each device reduced to one seed byte that yields the
 * same key pair every time. The builders that sign here fill the record with an empty signature
 * and the device's public key, derive the message from that record, and then store the signature.
 * The member builder leaves those steps to make_member_record.
 */
#pragma once
// Test support: devices with their keys, and records of every kind signed by them.

#include <array>
#include <cstdint>
#include <string>

#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/records.hpp"

namespace qorvat::groups::testing {

using base::testing::filled;

// A device key made from one seed byte.
inline primitives::Ed25519KeyPair device_key(std::uint8_t seed) {
  std::array<std::uint8_t, 32> s;
  s.fill(seed);
  return primitives::Ed25519KeyPair::from_seed(s);
}
// Must use the same seed as the signing key, or the id in a record would not match its signature.
inline Id32 device_id(std::uint8_t seed) { return device_key(seed).public_key(); }

inline GenesisRecord genesis(const Id32& group, const Id32& founder, std::uint8_t dev, std::int64_t osc,
                             std::string title = {}) {
  // Title and device id go in before the message is built; changing a signed field afterwards
  // would leave a stale signature.
  GenesisRecord g{group, founder, osc, true, std::move(title), {}, device_id(dev)};
  g.gen_sig = sign_record_message(device_key(dev), genesis_record_message(g));
  return g;
}

// The two filled constants are the same for every member, so records differ only by party, device,
// time and name.
inline MemberRecord member(const Id32& party, std::uint8_t dev, std::int64_t osc, std::string name = {}) {
  return make_member_record(party, filled(0x50), std::move(name), filled(0x51), party, device_key(dev), osc);
}

inline LeaveRecord leave(const Id32& party, std::uint8_t dev, std::int64_t osc) {
  LeaveRecord l{party, osc, {}, device_id(dev)};
  l.l_sig = sign_record_message(device_key(dev), leave_record_message(l));
  return l;
}

inline TitleRecord title(const Id32& party, std::uint8_t dev, std::int64_t osc, std::string text) {
  TitleRecord t{party, std::move(text), osc, {}, device_id(dev)};
  t.t_sig = sign_record_message(device_key(dev), title_record_message(t));
  return t;
}

// Only party, device, time and era vary; the payload is fixed.
inline BundleRecord bundle(const Id32& party, std::uint8_t dev, std::int64_t osc, std::uint64_t era = 0) {
  BundleRecord b{party, device_id(dev), era, 7, base::Bytes(3, 1), base::Bytes(32, 2), base::Bytes(5, 3), osc, {}};
  b.b_sig = sign_record_message(device_key(dev), bundle_record_message(b));
  return b;
}

// Voucher and device seed are independent, so a caller can have any device sign for any party.
// Withdrawn is set before signing.
inline VouchRecord vouch(const Id32& voucher, const Id32& subject, std::uint8_t dev, std::int64_t osc,
                         bool withdrawn = false) {
  VouchRecord v{voucher, subject, osc, withdrawn, {}, device_id(dev)};
  v.v_sig = sign_record_message(device_key(dev), vouch_record_message(v));
  return v;
}

}  // namespace qorvat::groups::testing
