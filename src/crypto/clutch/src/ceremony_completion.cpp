/*
 * Turns the two parties' secrets of a ceremony round into eggs, and the eggs into three results: a
 * proof, a secret for the device pair and the friendship's chains. complete_ceremony drives the
 * sequence and uses up its inputs: the secrets are wiped once the eggs exist and the weave once
 * the chains are derived, so one CompletionInputs serves one call.
 */
#include "qorvat/crypto/clutch/ceremony_completion.hpp"

#include <algorithm>
#include <string_view>

#include "base/wipe_whole.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::crypto::clutch {
namespace {

using types::ClutchAlgorithm;

// Views of one party's secrets in the eggs' key slots; they live as long as `s`.
types::ClutchPublicKeyViews secret_views(const types::ClutchSecrets& s) {
  // The x25519 slot is an array, not a view, so its 32 bytes are copied here and the caller has to
  // wipe that copy.
  auto v = [&](ClutchAlgorithm a) { return base::ByteView(s.secret(a)); };
  types::ClutchPublicKeyViews out;
  std::copy(s.x25519.span().begin(), s.x25519.span().end(), out.x25519.begin());
  out.p384 = v(ClutchAlgorithm::p384);
  out.secp256k1 = v(ClutchAlgorithm::secp256k1);
  out.p256 = v(ClutchAlgorithm::p256);
  out.p521 = v(ClutchAlgorithm::p521);
  out.frodo976 = v(ClutchAlgorithm::frodo976);
  out.frodo1344 = v(ClutchAlgorithm::frodo1344);
  out.ntru701 = v(ClutchAlgorithm::ntru701);
  out.sntrup761 = v(ClutchAlgorithm::sntrup761);
  out.mlkem1024 = v(ClutchAlgorithm::mlkem1024);
  out.mceliece460896 = v(ClutchAlgorithm::mceliece460896);
  out.hqc256 = v(ClutchAlgorithm::hqc256);
  return out;
}

// The version goes in as a raw byte: 3 is appended as 0x03, not as the digit character.
void append_tagged(base::SecretBytes& out, std::string_view tag, std::uint8_t version) {
  const auto t = base::as_bytes(tag);
  out.insert(out.end(), t.begin(), t.end());
  out.push_back(version);
}

void append_eggs(base::SecretBytes& out, const types::ClutchEggs& eggs) {
  for (const types::Id32& e : eggs) out.insert(out.end(), e.begin(), e.end());
}

}  // namespace

types::ClutchEggs completion_eggs(const CompletionInputs& inputs) {
  types::ClutchKeyMaterial material{secret_views(inputs.material.low), secret_views(inputs.material.high)};
  types::ClutchEggs eggs = types::build_clutch_eggs(inputs.our_device, inputs.their_device, inputs.our_party,
                                                    inputs.their_identity, inputs.friendship_dh.span(), material);
  // The other slots only refer to `inputs`, which complete_ceremony wipes; these two are copies of
  // their own.
  base::wipe(material.low.x25519);
  base::wipe(material.high.x25519);
  return eggs;
}

Hash32 eggs_proof(const types::ClutchEggs& eggs) {
  base::SecretBytes input;
  append_tagged(input, "CLUTCH_EGGS_proof_v", 3);
  append_eggs(input, eggs);
  Hash32 p = system_hash(input);
  base::wipe_whole(input);
  // The second hash takes the first digest and then the eggs again, so the proof depends on the
  // eggs through both hash functions.
  input.insert(input.end(), p.begin(), p.end());
  append_eggs(input, eggs);
  const Hash32 proof = triple_hash({base::ByteView(input)});
  base::wipe_whole(input);
  base::wipe(p);
  return proof;
}

base::Secret<32> pair_secret(const types::Id32& device_a, const types::Id32& device_b, const types::ClutchEggs& eggs) {
  base::SecretBytes input;
  append_tagged(input, "QORVAT_FANOUT_PAIR_v", 0);
  // Sorting lets both devices reach the same secret although each passes its own id first: ids 5
  // and 9 enter as 5, 9 on either side.
  const types::Id32& low = std::min(device_a, device_b);
  const types::Id32& high = std::max(device_a, device_b);
  input.insert(input.end(), low.begin(), low.end());
  input.insert(input.end(), high.begin(), high.end());
  append_eggs(input, eggs);
  base::Secret<32> secret(system_hash(input));
  base::wipe_whole(input);
  return secret;
}

CompletionOutcome complete_ceremony(CompletionInputs& inputs) {
  types::ClutchEggs eggs = completion_eggs(inputs);
  // From here on the eggs carry everything the later steps need, so the raw secrets are dropped
  // before the slow chain derivation starts.
  types::wipe_clutch_secrets(inputs.material.low);
  types::wipe_clutch_secrets(inputs.material.high);
  base::wipe(inputs.friendship_dh.span());
  CompletionOutcome out;
  out.eggs_proof = eggs_proof(eggs);
  out.pair_secret = pair_secret(inputs.our_device, inputs.their_device, eggs);
  // The tag is computed from the held era key, so this must come before wipe_era_weave zeroes that
  // key.
  if (inputs.weave) {
    out.woven = true;
    out.woven_from_tag = types::era_tag_of_key(inputs.weave->era_key.span());
  }
  out.chains = derive_clutch_chains(inputs.our_party, inputs.their_identity, eggs,
                                    inputs.weave ? &*inputs.weave : nullptr, inputs.braid, inputs.created_osc);
  if (inputs.weave) wipe_era_weave(*inputs.weave);
  for (types::Id32& e : eggs) base::wipe(e);
  return out;
}

}  // namespace qorvat::crypto::clutch
