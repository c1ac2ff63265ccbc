#pragma once
// What a group record's signature covers: one signing message per record kind
// (a domain tag ending "_v" and version byte 1, then the record's fields, every
// integer little-endian, every text or byte field after its u32 length; the
// signature field is never part of it). A device signs BLAKE3 of the message
// with its Ed25519 key. Also the digest that names a device bundle and the
// secret half of a bundle this device published.

#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/era_keys.hpp"

namespace qorvat::groups {

base::Bytes genesis_record_message(const GenesisRecord& r);  // 135 + title bytes
base::Bytes member_record_message(const MemberRecord& r);    // 197 + name bytes
base::Bytes leave_record_message(const LeaveRecord& r);      // 96
base::Bytes title_record_message(const TitleRecord& r);      // 100 + title bytes
base::Bytes bundle_record_message(const BundleRecord& r);    // 118 + the three keys' bytes
base::Bytes vouch_record_message(const VouchRecord& r);      // 129

Sig64 sign_record_message(const primitives::Ed25519KeyPair& device, base::ByteView message);

// False for a key that is not a curve point and for any failed check; never an error.
bool verify_record_signature(base::ByteView message, const Sig64& signature, const Id32& key);

// The signature of each kind checked under the key the record names (a bundle:
// its own device). Whose device that key is, is the caller's question.
bool genesis_signature_ok(const GenesisRecord& r);
bool member_signature_ok(const MemberRecord& r);
bool leave_signature_ok(const LeaveRecord& r);
bool title_signature_ok(const TitleRecord& r);
bool bundle_signature_ok(const BundleRecord& r);
bool vouch_signature_ok(const VouchRecord& r);

// This device's records, made at `osc` (the time base's now) and signed with
// the device key.
MemberRecord make_member_record(const Id32& party, const Id32& proof, std::string name, const Id32& avatar,
                                const Id32& sponsor, const primitives::Ed25519KeyPair& device, std::int64_t osc);
// Never a withdrawal.
VouchRecord make_vouch_record(const Id32& voucher, const Id32& subject, const primitives::Ed25519KeyPair& device,
                              std::int64_t osc);

// BLAKE3 key derivation ("qorvat.molecule.bundle.v1") over each public key's
// u32 length and bytes, ML-KEM, X25519, HQC in that order.
Id32 molecule_bundle_digest(const types::EraKeyMaterial& public_keys);

// The secret half of a bundle made from `material` for `era` (the code's
// name for a bundle's secrets is KemSet; its keys are wiped when freed).
types::KemSet make_bundle_secrets(const types::EraEphemeral& material, std::uint64_t era);

}  // namespace qorvat::groups
