// Era wraps: what the wrap key takes in, who opens a wrap and the sealed sizes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/record_messages.hpp"

namespace qorvat::groups::era_wrap_cases {
namespace {

using base::testing::filled;

// One device's published bundle: its public keys and their secret half.
struct Published {
  // The secrets are made from `material`, which must stay declared above them: members are
  // initialized in order of declaration.
  types::EraEphemeral material = crypto::clutch::generate_era_ephemerals(5, 0);
  types::KemSet secrets = make_bundle_secrets(material, 5);
};

// Keys are generated once, on first use, and shared by the tests. They are const, so a test that
// wants to alter a part copies it first.
const Published& published() {
  static const Published p;
  return p;
}

const Id32 kDevice = filled(0xD0), kSalt = filled(0x5A);
constexpr std::uint64_t kEra = 5;

base::Bytes bytes_of(const base::SecretBytes& s) { return base::Bytes(s.begin(), s.end()); }

// A failed seal is reported here, but the test goes on with an empty wrap, since a fatal ASSERT
// cannot be used in a function that returns a value.
MoleculeWrap sealed(base::ByteView plaintext, std::uint8_t set = types::kEraFullSet) {
  auto wrap = seal_molecule_wrap(published().material.public_keys, set, kDevice, kEra, kSalt, plaintext);
  EXPECT_TRUE(wrap);
  return wrap ? std::move(*wrap) : MoleculeWrap{};
}

// Each case alters one input of an otherwise good call. The unchanged case must open, which shows
// that the others fail through their one change.
struct OpenCase {
  std::string name;
  // Changes what the receiver passes or what arrived.
  std::function<void(types::KemSet&, Id32& named, types::EraKeyMaterial&, Id32& device, std::uint64_t& era,
                     Id32& salt)>
      change;
  bool opens;
};

TEST(EraWraps, OnlyTheNamedBundleUnderItsDeviceEraAndSaltOpensAWrap) {
  const base::Bytes secret(32, 0x77);
  const MoleculeWrap wrap = sealed(secret);
  const std::vector<OpenCase> cases = {
      {"as sealed", [](auto&, auto&, auto&, auto&, auto&, auto&) {}, true},
      {"gbid names another bundle", [](auto&, Id32& named, auto&, auto&, auto&, auto&) { named[0] ^= 1; }, false},
      {"another era", [](auto&, auto&, auto&, auto&, std::uint64_t& era, auto&) { era = 6; }, false},
      {"another salt", [](auto&, auto&, auto&, auto&, auto&, Id32& salt) { salt[31] ^= 1; }, false},
      {"another device key", [](auto&, auto&, auto&, Id32& device, auto&, auto&) { device[0] ^= 1; }, false},
      {"X25519 part of 31 bytes", [](auto&, auto&, types::EraKeyMaterial& k, auto&, auto&, auto&) { k.x25519.pop_back(); }, false},
      {"X25519 part of 33 bytes", [](auto&, auto&, types::EraKeyMaterial& k, auto&, auto&, auto&) { k.x25519.push_back(0); }, false},
      {"set 7 without its ML-KEM part", [](auto&, auto&, types::EraKeyMaterial& k, auto&, auto&, auto&) { k.mlkem.clear(); }, false},
      {"set 7 without its HQC part", [](auto&, auto&, types::EraKeyMaterial& k, auto&, auto&, auto&) { k.hqc.clear(); }, false},
      {"an entry of set 3 reads only two parts", [](types::KemSet& e, auto&, auto&, auto&, auto&, auto&) { e.set = 3; }, false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for each case, so no change leaks into the next one or into the shared keys.
    types::KemSet entry = published().secrets;
    Id32 named = entry.bundle_id;
    types::EraKeyMaterial kem = wrap.kem;
    Id32 device = kDevice, salt = kSalt;
    std::uint64_t era = kEra;
    c.change(entry, named, kem, device, era, salt);
    // A wrong gbid is refused before any key is tried: the entry keeps its own digest.
    const auto plain = open_molecule_wrap(entry, named, kem, device, era, salt, wrap.sealed);
    // Fatal on purpose of the check below it: a wrong outcome ends the test here, with the case
    // name from the trace.
    ASSERT_EQ(plain.has_value(), c.opens);
    if (plain) {
      EXPECT_EQ(bytes_of(*plain), secret);
    }
  }
}

TEST(EraWraps, AnEntryWithAnotherDigestIsNotTriedEvenWhenItsKeysWouldOpen) {
  const MoleculeWrap wrap = sealed(base::Bytes(32, 1));
  types::KemSet other = published().secrets;
  other.bundle_id[5] ^= 0x40;  // the same keys, listed under another bundle
  // Asks for the original bundle id while the entry carries the altered one; keys, device, era and
  // salt are all right, so only the id can cause the refusal.
  EXPECT_FALSE(open_molecule_wrap(other, published().secrets.bundle_id, wrap.kem, kDevice, kEra, kSalt, wrap.sealed));
}

TEST(EraWraps, SealedBytesAreTheNonceTheCiphertextAndTheTag) {
  // 24 bytes of nonce, 32 of ciphertext and 16 of tag make 72; a plaintext of 64 bytes gives 104.
  EXPECT_EQ(sealed(base::Bytes(32, 2)).sealed.size(), 72u);
  EXPECT_EQ(sealed(base::Bytes(64, 2)).sealed.size(), 104u);
}

TEST(EraWraps, TwoWrapsOfOnePlaintextShareNothingAndBothOpen) {
  const base::Bytes secret(32, 0x31);
  const MoleculeWrap a = sealed(secret), b = sealed(secret);
  EXPECT_NE(a.kem.mlkem, b.kem.mlkem);
  EXPECT_NE(a.kem.x25519, b.kem.x25519);
  EXPECT_NE(a.kem.hqc, b.kem.hqc);
  EXPECT_NE(bytes_of(a.sealed), bytes_of(b.sealed));
  // The first 24 bytes are the nonce. They are compared alone, because the sealed bytes would
  // differ through the fresh keys even if the nonce were repeated.
  EXPECT_NE(base::Bytes(a.sealed.begin(), a.sealed.begin() + 24), base::Bytes(b.sealed.begin(), b.sealed.begin() + 24));
  for (const MoleculeWrap* w : {&a, &b}) {
    const auto plain =
        open_molecule_wrap(published().secrets, published().secrets.bundle_id, w->kem, kDevice, kEra, kSalt, w->sealed);
    ASSERT_TRUE(plain);
    EXPECT_EQ(bytes_of(*plain), secret);
  }
}

TEST(EraWraps, AnUnusableKeyOrEmptySetSealsNothing) {
  types::EraKeyMaterial bad = published().material.public_keys;
  // Cuts the ML-KEM public key to a length it cannot have; the other parts stay good, so one bad
  // part is enough to stop the seal.
  bad.mlkem.resize(10);
  EXPECT_FALSE(seal_molecule_wrap(bad, types::kEraFullSet, kDevice, kEra, kSalt, base::Bytes(32, 1)));
  // Here the keys are good, but set 0 selects none of them.
  EXPECT_FALSE(seal_molecule_wrap(published().material.public_keys, 0, kDevice, kEra, kSalt, base::Bytes(32, 1)));
}

TEST(EraWraps, TheWrapKeyIsTheDerivationOverFreshDeviceEraAndSalt) {
  const base::Secret<32> fresh(filled(0x01));
  base::Bytes material;
  // Builds the expected input by hand, in fixed order: fresh secret, device, era, salt, or 32 + 32
  // + 8 + 32 = 104 bytes. The distinct fills make a swapped pair show up as a different key.
  for (const auto& part : {filled(0x01), filled(0x02)}) material.insert(material.end(), part.begin(), part.end());
  // Era 9 as eight bytes, lowest first: 9 and then seven zeros.
  for (int i = 0; i < 8; ++i) material.push_back(i == 0 ? 9 : 0);
  const Id32 salt = filled(0x03);
  material.insert(material.end(), salt.begin(), salt.end());
  // Pins the context string as well as the layout: if either changes, wraps sealed earlier no
  // longer open.
  EXPECT_EQ(molecule_wrap_key(fresh, filled(0x02), 9, salt), primitives::blake3_derive_key("qorvat.molecule.wrap.v1", material));
}

}  // namespace
}  // namespace qorvat::groups::era_wrap_cases
