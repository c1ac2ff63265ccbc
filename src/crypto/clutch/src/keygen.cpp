/*
 * Builds a full set of ceremony key pairs, X25519 and curves first, then the KEMs, and publishes a
 * stage number after each finished group so that another thread can follow.
 */
#include "qorvat/crypto/clutch/keygen.hpp"

#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/clutch/suite.hpp"

namespace qorvat::crypto::clutch {
namespace {

// The suite row's KEM is dereferenced, so the algorithm must have one.
void put_kem_pair(types::ClutchKeypairs& set, types::ClutchAlgorithm a) {
  primitives::KeyPair pair = primitives::kem_keypair(*suite_row(a).kem);
  set.pairs[types::pair_slot(a)] = {std::move(pair.secret_key), std::move(pair.public_key)};
}

}  // namespace

types::ClutchKeypairs generate_clutch_keypairs(types::KeygenProgress& progress) {
  using A = types::ClutchAlgorithm;
  types::ClutchKeypairs set;
  primitives::draw_random(set.x25519_secret.span());
  set.x25519_public = primitives::x25519_public_key(set.x25519_secret.span());
  for (const SuiteRow& row : kCurveRows) {
    primitives::EcKeyPair pair = primitives::ec_generate(row.curve);
    set.pairs[types::pair_slot(row.algorithm)] = {std::move(pair.secret_key), std::move(pair.public_key)};
  }
  progress.stage.store(1);
  for (const A a : {A::frodo976, A::frodo1344, A::ntru701, A::sntrup761, A::mlkem1024}) put_kem_pair(set, a);
  progress.stage.store(2);
  put_kem_pair(set, A::hqc256);
  progress.stage.store(3);
  // The last group has no stage store after it; the end shows only as the function's return.
  put_kem_pair(set, A::mceliece460896);
  set.braid = 1;
  return set;
}

}  // namespace qorvat::crypto::clutch
