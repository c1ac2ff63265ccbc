/*
 * Turns one block of key material into a device's Ed25519, Falcon-512 and SPHINCS+ keys, publishes
 * their public halves as a bundle, and signs and verifies with them. derive_device_keys comes
 * first; device_key_bundle and sign_with_device_keys then read the key set it returns without
 * changing it. Signing takes its per-message randomness from the secret key and the message
 * instead of a random source. Verification needs no key set: it works from raw public key bytes
 * and reports failure as false.
 */
#include "zemk/device_keys.hpp"

#include <span>
#include <string_view>

#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "primitives/chacha12.hpp"
#include "primitives/fn_dsa.hpp"

namespace zemk {
namespace {

// Each context string is an input to Blake3 key derivation, so editing one changes what comes out
// for the same material: a device would silently get different keys. The four must stay distinct,
// or two purposes would share the same K.
constexpr std::string_view kFalconKeyContext = "QORVAT_DEVICE_FALCON512_v1";
constexpr std::string_view kSphincsKeyContext = "QORVAT_DEVICE_SPHINCS_PLUS_v1";
constexpr std::string_view kFalconNonceContext = "QORVAT_FALCON512_SIGN_NONCE_v1";
constexpr std::string_view kSphincsNonceContext = "QORVAT_SPHINCS_PLUS_SIGN_NONCE_v1";

// The first N bytes of the ChaCha12 stream keyed with `key`.
template <std::size_t N>
base::Secret<N> stream_prefix(const base::Secret<32>& key) {
  // A longer prefix extends a shorter one under the same key: the first 16 bytes of
  // stream_prefix<48> equal stream_prefix<16>. A key should therefore serve one purpose.
  base::Secret<N> out;
  primitives::ChaCha12Stream stream(key.span());
  stream.fill(out.span());
  return out;
}

// Key K for a derivation context over the concatenation of two byte strings.
base::Secret<32> derive_over(std::string_view context, base::ByteView a, base::ByteView b) {
  base::Secret<32> key;
  // The inputs are hashed back to back with no length between them, so the first one must have a
  // fixed size for the split to be unambiguous. Both callers pass the signing key first and the
  // message second.
  primitives::Blake3::derive_key(context).update(a).update(b).finalize(key.span());
  return key;
}

}  // namespace

DeviceKeys derive_device_keys(base::ByteView material) {
  // Ed25519: the secret key is the plain hash of the material.
  auto ed_digest = primitives::blake3(material);
  const base::Secret<32> ed_seed{std::span<const std::uint8_t, 32>(ed_digest)};
  // The digest is the Ed25519 secret itself, so the plain array is cleared once ed_seed has been
  // built from it. Wiping any earlier would seed the key pair with cleared bytes.
  base::wipe(ed_digest);
  auto ed = primitives::Ed25519KeyPair::from_seed(ed_seed.span());

  // Falcon-512: key generation from the first 32 bytes of the stream keyed with K.
  const auto falcon_seed =
      stream_prefix<32>(primitives::blake3_derive_key(kFalconKeyContext, material));
  auto falcon = primitives::fn_dsa_keygen(falcon_seed.span());

  // SPHINCS+: SK.seed, SK.prf and PK.seed from the stream keyed with K; PK.root computed.
  const auto sphincs_seeds =
      stream_prefix<48>(primitives::blake3_derive_key(kSphincsKeyContext, material));
  const auto seeds = sphincs_seeds.span();
  // The 48 bytes split into three 16-byte seeds at offsets 0, 16 and 32. Their order is part of
  // the derivation: swapping two gives a different key pair from the same material.
  auto sphincs = primitives::slh_dsa_keygen(seeds.subspan<0, 16>(), seeds.subspan<16, 16>(),
                                            seeds.subspan<32, 16>());

  // The sizes are checked before the moves below, which hand the vectors over to the result.
  base::ensure(falcon.secret_key.size() == primitives::kFnDsaSigningKeySize &&
                   falcon.public_key.size() == primitives::kFnDsaVerifyingKeySize,
               "Falcon key generation gave keys of the wrong size");
  return DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key), std::move(ed),
                    std::move(sphincs.secret_key), sphincs.public_key};
}

KeyBundle device_key_bundle(const DeviceKeys& keys) {
  std::vector<SchemeEntry> entries;
  const auto& ed = keys.ed25519.public_key();
  entries.push_back({kSchemeEd25519, base::Bytes(ed.begin(), ed.end())});
  entries.push_back({kSchemeFalcon512, keys.falcon_verifying_key});
  entries.push_back({kSchemeSphincsPlus,
                     base::Bytes(keys.sphincs_public_key.begin(), keys.sphincs_public_key.end())});
  // Validation sorts the entries and checks sizes, so this bundle meets the same rules as a parsed
  // one. A refusal here means a broken derivation, not bad input, and ends in fatal.
  auto bundle = validate_key_bundle(std::move(entries));
  if (!bundle) base::fatal("a derived bundle is well-formed by construction");
  return std::move(*bundle);
}

SignatureList sign_with_device_keys(const DeviceKeys& keys, base::ByteView message,
                                    SchemeSet schemes) {
  SignatureList out;
  // The Ed25519 signature is made whatever `schemes` holds, so even a set of 0 gives a list of
  // one.
  const auto ed = keys.ed25519.sign(message);
  out.push_back({base::Bytes(ed.begin(), ed.end()), kSchemeEd25519});

  if (schemes & scheme_bit(kSchemeFalcon512)) {
    // The nonce depends only on the signing key and the message, so signing the same message again
    // uses the same nonce, while another message gives a different one.
    const auto nonce = derive_over(kFalconNonceContext, keys.falcon_signing_key, message);
    auto sig = primitives::fn_dsa_sign(keys.falcon_signing_key, message, nonce.span());
    if (!sig) base::fatal("Falcon signing failed on a derived key: " + sig.error());
    out.push_back({std::move(*sig), kSchemeFalcon512});
  }
  if (schemes & scheme_bit(kSchemeSphincsPlus)) {
    const auto nonce =
        derive_over(kSphincsNonceContext, keys.sphincs_secret_key.span(), message);
    // derive_over gives 32 bytes but the signer takes 16, so the nonce keys a stream and its first
    // 16 bytes are used.
    const auto opt_rand = stream_prefix<16>(nonce);
    auto sig = primitives::slh_dsa_sign(keys.sphincs_secret_key, message, {}, opt_rand.span());
    if (!sig) base::fatal("SPHINCS+ signing failed on a derived key: " + sig.error());
    out.push_back({std::move(*sig), kSchemeSphincsPlus});
  }
  return out;
}

bool verify_ed25519(base::ByteView public_key, base::ByteView message, base::ByteView signature) {
  if (public_key.size() != primitives::ed25519_public_key_size) return false;
  if (signature.size() != primitives::ed25519_signature_size) return false;
  return primitives::ed25519_verify(public_key, message, signature);
}

bool verify_scheme_signature(std::uint8_t scheme, base::ByteView public_key,
                             base::ByteView message, base::ByteView signature) {
  switch (scheme) {
    case kSchemeEd25519:
      return verify_ed25519(public_key, message, signature);
    case kSchemeFalcon512:
      // The size test must stay first: it guarantees that public_key[0] exists when the key is
      // empty.
      if (public_key.size() != primitives::kFnDsaVerifyingKeySize || public_key[0] != 0x09) {
        return false;
      }
      return primitives::fn_dsa_verify(public_key, message, signature);
    case kSchemeSphincsPlus:
      if (public_key.size() != primitives::kSlhDsaPublicKeySize ||
          signature.size() != primitives::kSlhDsaSignatureSize) {
        return false;
      }
      return primitives::slh_dsa_verify(public_key, message, {}, signature);
    default:
      return false;
  }
}

}  // namespace zemk
