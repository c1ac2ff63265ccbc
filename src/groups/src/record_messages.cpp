/*
 * Turns each kind of roster record into the exact bytes that its signature covers, and signs or
 * verifies a hash of those bytes. Makers fill in a record, build its message and store the
 * signature; the check functions rebuild the message from the record and verify it against the
 * stored signature. Both sides use the same message function, so a change to a tag, a field order
 * or a width invalidates signatures already made. The end of the code derives bundle ids from
 * public keys and gathers the matching secrets.
 */
#include "qorvat/groups/record_messages.hpp"

#include <string_view>

#include "primitives/blake3.hpp"

namespace qorvat::groups {
namespace {

// Appends fields in order; the exact length is reserved up front.
class Message {
 public:
  // The total covers the tag, the 0x01 byte after it and the fields; it only sizes the reservation
  // and does not alter the bytes.
  Message(std::string_view tag, std::size_t total) {
    out_.reserve(total);
    raw(base::ByteView(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
    out_.push_back(0x01);
  }
  Message& raw(base::ByteView b) {
    out_.insert(out_.end(), b.begin(), b.end());
    return *this;
  }
  Message& u64(std::uint64_t v) {
    base::put_le(out_, v, 8);
    return *this;
  }
  Message& u8(std::uint8_t v) {
    out_.push_back(v);
    return *this;
  }
  // The 4-byte little-endian length marks where a variable field ends. Without it the neighbours
  // ab, c and a, bc would give the same bytes and so share a signature.
  Message& sized(base::ByteView b) {
    base::put_le(out_, b.size(), 4);
    return raw(b);
  }
  Message& text(const std::string& s) {
    return sized(base::ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  }
  // Moves the buffer out, so the builder is spent after this call.
  base::Bytes done() { return std::move(out_); }

 private:
  base::Bytes out_;
};

// The tags differ by record kind, so a signature made for one kind does not fit the message of
// another.
constexpr std::string_view kGenesisTag = "QORVAT_MOLECULE_GENESIS_v";
constexpr std::string_view kMemberTag = "QORVAT_MOLECULE_MEMBER_v";
constexpr std::string_view kLeaveTag = "QORVAT_MOLECULE_LEAVE_v";
constexpr std::string_view kTitleTag = "QORVAT_MOLECULE_TITLE_v";
constexpr std::string_view kBundleTag = "QORVAT_MOLECULE_BUNDLE_v";
constexpr std::string_view kVouchTag = "QORVAT_MOLECULE_VOUCH_v";

// Keeps the bit pattern, so a negative time is signed without loss: -1 becomes eight 0xFF bytes.
std::uint64_t ticks(std::int64_t osc) { return static_cast<std::uint64_t>(osc); }

}  // namespace

// The signature itself is left out, as it cannot cover itself. The 135 fixed bytes are 25 for the
// tag, 1 after it, 32 + 32 for the ids, 8 for the time, 1 for the flag, 4 for the title length and
// 32 for the signer.
base::Bytes genesis_record_message(const GenesisRecord& r) {
  return Message(kGenesisTag, 135 + r.gen_title.size())
      .raw(r.molecule_id)
      .raw(r.gen_founder)
      .u64(ticks(r.gen_osc))
      .u8(r.gen_from_genesis ? 1 : 0)
      .text(r.gen_title)
      .raw(r.gen_signer)
      .done();
}

base::Bytes member_record_message(const MemberRecord& r) {
  return Message(kMemberTag, 197 + r.m_name.size())
      .raw(r.m_party)
      .raw(r.m_proof)
      .text(r.m_name)
      .raw(r.m_avatar)
      .u64(ticks(r.m_osc))
      .raw(r.m_sponsor)
      .raw(r.m_signer)
      .done();
}

base::Bytes leave_record_message(const LeaveRecord& r) {
  return Message(kLeaveTag, 96).raw(r.l_party).u64(ticks(r.l_osc)).raw(r.l_signer).done();
}

base::Bytes title_record_message(const TitleRecord& r) {
  return Message(kTitleTag, 100 + r.t_title.size())
      .raw(r.t_party)
      .text(r.t_title)
      .u64(ticks(r.t_osc))
      .raw(r.t_signer)
      .done();
}

// There is no separate signer field: the device in the message is also the key that
// bundle_signature_ok verifies with. The three keys vary in size, so each carries its own length.
base::Bytes bundle_record_message(const BundleRecord& r) {
  return Message(kBundleTag, 118 + r.b_mlkem.size() + r.b_x.size() + r.b_hqc.size())
      .raw(r.b_party)
      .raw(r.b_device)
      .u64(r.b_era)
      .u8(r.b_set)
      .sized(r.b_mlkem)
      .sized(r.b_x)
      .sized(r.b_hqc)
      .u64(ticks(r.b_osc))
      .done();
}

base::Bytes vouch_record_message(const VouchRecord& r) {
  return Message(kVouchTag, 129)
      .raw(r.v_voucher)
      .raw(r.v_subject)
      .u64(ticks(r.v_osc))
      .u8(r.v_withdrawn ? 1 : 0)
      .raw(r.v_signer)
      .done();
}

// What is signed is the BLAKE3 digest, not the message; verify_record_signature must hash in the
// same way.
Sig64 sign_record_message(const primitives::Ed25519KeyPair& device, base::ByteView message) {
  const primitives::Blake3Digest digest = primitives::blake3(message);
  return device.sign(digest);
}

bool verify_record_signature(base::ByteView message, const Sig64& signature, const Id32& key) {
  const primitives::Blake3Digest digest = primitives::blake3(message);
  return primitives::ed25519_verify(key, digest, signature);
}

bool genesis_signature_ok(const GenesisRecord& r) {
  return verify_record_signature(genesis_record_message(r), r.gen_sig, r.gen_signer);
}
bool member_signature_ok(const MemberRecord& r) {
  return verify_record_signature(member_record_message(r), r.m_sig, r.m_signer);
}
bool leave_signature_ok(const LeaveRecord& r) {
  return verify_record_signature(leave_record_message(r), r.l_sig, r.l_signer);
}
bool title_signature_ok(const TitleRecord& r) {
  return verify_record_signature(title_record_message(r), r.t_sig, r.t_signer);
}
bool bundle_signature_ok(const BundleRecord& r) {
  return verify_record_signature(bundle_record_message(r), r.b_sig, r.b_device);
}
bool vouch_signature_ok(const VouchRecord& r) {
  return verify_record_signature(vouch_record_message(r), r.v_sig, r.v_signer);
}

MemberRecord make_member_record(const Id32& party, const Id32& proof, std::string name, const Id32& avatar,
                                const Id32& sponsor, const primitives::Ed25519KeyPair& device, std::int64_t osc) {
  // The signer is set before the message is built because the message includes it. The signature
  // is still empty at that point, which does no harm since the message leaves it out.
  MemberRecord r{party, proof, std::move(name), avatar, osc, sponsor, {}, device.public_key()};
  r.m_sig = sign_record_message(device, member_record_message(r));
  return r;
}

VouchRecord make_vouch_record(const Id32& voucher, const Id32& subject, const primitives::Ed25519KeyPair& device,
                              std::int64_t osc) {
  // A new vouch is made as not withdrawn, and that flag is part of what gets signed.
  VouchRecord r{voucher, subject, osc, false, {}, device.public_key()};
  r.v_sig = sign_record_message(device, vouch_record_message(r));
  return r;
}

// Hashes the three public keys in a fixed order, each behind a 4-byte length; the 12 in the
// reservation is those three lengths. Another order or context string would give the same keys a
// different id.
Id32 molecule_bundle_digest(const types::EraKeyMaterial& keys) {
  base::Bytes material;
  material.reserve(12 + keys.mlkem.size() + keys.x25519.size() + keys.hqc.size());
  for (const base::Bytes* part : {&keys.mlkem, &keys.x25519, &keys.hqc}) {
    base::put_le(material, part->size(), 4);
    material.insert(material.end(), part->begin(), part->end());
  }
  const base::Secret<32> digest = primitives::blake3_derive_key("qorvat.molecule.bundle.v1", material);
  Id32 out;
  std::copy(digest.span().begin(), digest.span().end(), out.begin());
  return out;
}

types::KemSet make_bundle_secrets(const types::EraEphemeral& material, std::uint64_t era) {
  types::KemSet secrets;
  secrets.mlkem_sk = material.mlkem_secret;
  secrets.hqc_sk = material.hqc_secret;
  secrets.published_era = era;
  // The id is computed from the public half of the same material, which ties these secrets to the
  // bundle that was published with those keys.
  secrets.bundle_id = molecule_bundle_digest(material.public_keys);
  secrets.x_sk = material.x25519_secret;
  secrets.set = material.set;
  return secrets;
}

}  // namespace qorvat::groups
