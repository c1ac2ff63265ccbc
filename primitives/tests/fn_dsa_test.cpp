/*
 * Exercises FN-DSA-512 key generation, signing and verification. The tests share one fixture built
 * from fixed seeds, so its keys and signature come out as the same bytes on each run, and tests
 * that need altered input change a copy. OpenSSL digests recompute the key hash separately, and
 * the general sign and verify calls over falcon_padded_512 cross-check how the message is framed.
 * The last test pins digests of the fixture's output, so a change to the fixture's seeds or
 * message also changes what that test must expect.
 */
#include "primitives/fn_dsa.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "base/encoding.hpp"
#include "primitives/chacha12.hpp"
#include "primitives/pq_signatures.hpp"
#include "primitives/random.hpp"

namespace primitives {
namespace {

std::array<std::uint8_t, 32> key32(std::uint8_t fill) {
  std::array<std::uint8_t, 32> k;
  k.fill(fill);
  return k;
}

std::string sha256_hex(base::ByteView in) {
  base::Bytes out(32);
  EXPECT_EQ(EVP_Digest(in.data(), in.size(), out.data(), nullptr, EVP_sha256(), nullptr), 1);
  return base::to_hex(out);
}

base::Bytes shake256_64(base::ByteView in) {
  base::Bytes out(64);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EXPECT_EQ(EVP_DigestInit_ex(ctx, EVP_shake256(), nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, in.data(), in.size()), 1);
  // SHAKE256 has no fixed output length, so the XOF finaliser is told to write the 64 bytes
  // wanted.
  EXPECT_EQ(EVP_DigestFinalXOF(ctx, out.data(), out.size()), 1);
  EVP_MD_CTX_free(ctx);
  return out;
}

// Members are initialised in the order they are declared: the seed must precede the pair, and the
// stream, pair and message must precede the signature made from them.
struct FnDsaFixture {
  std::array<std::uint8_t, 32> seed = key32(0x01);
  std::array<std::uint8_t, 32> stream = key32(0x02);
  SignatureKeyPair pair = fn_dsa_keygen(seed);
  base::Bytes message = base::Bytes{'d', 'e', 'v', 'i', 'c', 'e'};
  base::Bytes signature = *fn_dsa_sign(pair.secret_key, message, stream);
};

const FnDsaFixture& fn_dsa_fixture() {
  // Built on the first call and kept for the whole process, so key generation for the shared pair
  // runs once.
  static const FnDsaFixture f;
  return f;
}

TEST(FnDsa, KeyAndSignatureForms) {
  const auto& f = fn_dsa_fixture();
  // The sizes are asserted first because the indexing and the end() - 64 below need a key and
  // signature of at least that length.
  ASSERT_EQ(f.pair.secret_key.size(), 1345u);
  ASSERT_EQ(f.pair.public_key.size(), 897u);
  ASSERT_EQ(f.signature.size(), 666u);
  // The low four bits of each header are 9, the base-2 logarithm of the degree 512; the high bits
  // tell signing key, verifying key and signature apart.
  EXPECT_EQ(f.pair.secret_key[0], 0x59);
  EXPECT_EQ(f.pair.public_key[0], 0x09);
  EXPECT_EQ(f.signature[0], 0x39);
  // The signing key ends with SHAKE256 of the verifying key.
  const base::Bytes tail(f.pair.secret_key.end() - 64, f.pair.secret_key.end());
  EXPECT_EQ(tail, shake256_64(f.pair.public_key));
  const auto hash = fn_dsa_key_hash(f.pair.public_key);
  EXPECT_EQ(base::Bytes(hash.begin(), hash.end()), tail);
}

// Plain Falcon over key hash || 0x00 || 0x00 || m is the same signature scheme.
TEST(FnDsa, HashedMessageIsKeyHashPureByteEmptyContextThenMessage) {
  const auto& f = fn_dsa_fixture();
  base::Bytes framed = shake256_64(f.pair.public_key);
  // The first zero marks signing of the message itself and the second is the length of an empty
  // context. With the six-byte message the framed input is 64 + 2 + 6 = 72 bytes.
  framed.push_back(0x00);
  framed.push_back(0x00);
  framed.insert(framed.end(), f.message.begin(), f.message.end());

  // Dropping the 64-byte hash from the end leaves the plain Falcon key: 1345 - 64 = 1281.
  const base::ByteView falcon_key = base::ByteView(f.pair.secret_key).first(1281);
  const auto plain = sign(falcon_padded_512, framed, falcon_key);
  ASSERT_TRUE(plain) << plain.error();
  // The plain signer is not given the fixture's stream, so its result is checked by verifying it,
  // not by comparing bytes. The next two lines check the other direction, and that the bare
  // message without the frame fails.
  EXPECT_TRUE(fn_dsa_verify(f.pair.public_key, f.message, *plain));
  EXPECT_TRUE(verify(falcon_padded_512, framed, f.signature, f.pair.public_key));
  EXPECT_FALSE(verify(falcon_padded_512, f.message, f.signature, f.pair.public_key));
}

TEST(FnDsa, SameSeedSameKeysAndSameStreamSameSignature) {
  const auto& f = fn_dsa_fixture();
  const auto again = fn_dsa_keygen(f.seed);
  EXPECT_EQ(again.secret_key, f.pair.secret_key);
  EXPECT_EQ(again.public_key, f.pair.public_key);
  const auto other = fn_dsa_keygen(key32(0x03));
  EXPECT_NE(other.public_key, f.pair.public_key);

  // Key generation draws through the per-thread random source.
  ChaCha12Stream stream(f.seed);
  // The source stays installed until the test ends, so the equal signature below also shows that
  // fn_dsa_sign follows its own stream argument and not the thread's source.
  ScopedRandomSource use(stream);
  EXPECT_EQ(signature_keypair(fn_dsa_512).public_key, f.pair.public_key);

  const auto sig = fn_dsa_sign(f.pair.secret_key, f.message, f.stream);
  ASSERT_TRUE(sig);
  EXPECT_EQ(*sig, f.signature);
  const auto other_stream = fn_dsa_sign(f.pair.secret_key, f.message, key32(0x04));
  ASSERT_TRUE(other_stream);
  EXPECT_NE(*other_stream, f.signature);
  EXPECT_TRUE(fn_dsa_verify(f.pair.public_key, f.message, *other_stream));
}

TEST(FnDsa, VerifyAcceptsOnlyTheSignedMessageUnderTheRightKey) {
  const auto& f = fn_dsa_fixture();
  EXPECT_TRUE(fn_dsa_verify(f.pair.public_key, f.message, f.signature));

  base::Bytes other_message = f.message;
  // Flips one bit: 'd' (0x64) becomes 'D' (0x44).
  other_message[0] ^= 0x20;
  EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, other_message, f.signature));
  EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, base::Bytes{}, f.signature));

  const auto other = fn_dsa_keygen(key32(0x05));
  EXPECT_FALSE(fn_dsa_verify(other.public_key, f.message, f.signature));

  base::Bytes bad_header = f.pair.public_key;
  // The low bits now say 10, meaning degree 1024, while the length still fits degree 512.
  bad_header[0] = 0x0a;
  EXPECT_FALSE(fn_dsa_verify(bad_header, f.message, f.signature));
  EXPECT_FALSE(fn_dsa_verify(base::ByteView(f.pair.public_key).first(896), f.message, f.signature));
}

TEST(FnDsa, FlippedOrResizedSignatureFails) {
  const auto& f = fn_dsa_fixture();
  // Header, nonce, first and last bytes of the compressed vector.
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{41},
                         std::size_t{300}, std::size_t{665}}) {
    SCOPED_TRACE(at);
    base::Bytes bad = f.signature;
    // The offsets sit at the edges of the parts: the header at 0, the 40-byte nonce at 1 to 40,
    // the rest from 41 to 665. In the header the flip turns 0x39 into 0x38.
    bad[at] ^= 0x01;
    EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, f.message, bad));
  }
  EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, f.message, base::ByteView(f.signature).first(665)));
  base::Bytes longer = f.signature;
  // The padded form is filled with zeros, so an extra zero alters nothing but the length, and 667
  // bytes must still fail.
  longer.push_back(0);
  EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, f.message, longer));
  EXPECT_FALSE(fn_dsa_verify(f.pair.public_key, f.message, base::Bytes{}));
}

TEST(FnDsa, MalformedSigningKeysAreRefused) {
  const auto& f = fn_dsa_fixture();
  const auto stream = key32(0x06);
  // These 1281 bytes are a complete plain Falcon key, so the refusal is for the absent key hash,
  // and the error must name the full size.
  const auto short_key = fn_dsa_sign(base::ByteView(f.pair.secret_key).first(1281), f.message,
                                     stream);
  ASSERT_FALSE(short_key);
  EXPECT_NE(short_key.error().find("1345"), std::string::npos) << short_key.error();

  base::Bytes bad_header(f.pair.secret_key.begin(), f.pair.secret_key.end());
  // The size stays right, so this key gets past a length check and must be refused for its header.
  bad_header[0] = 0x5a;
  const auto r = fn_dsa_sign(bad_header, f.message, stream);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("FN-DSA-512"), std::string::npos) << r.error();
}

// All devices deriving one key set must agree, so the output for a fixed seed and
// stream is pinned (taken from this implementation) to catch any silent change.
TEST(FnDsa, OutputForAFixedSeedIsStable) {
  const auto& f = fn_dsa_fixture();
  // If only this test fails, signatures still verify but the same seed no longer gives the same
  // bytes.
  EXPECT_EQ(sha256_hex(f.pair.secret_key),
            "4fbf7d5cb307245bfdb35a3cc1e1aaaada0a99f11e88f0245fc185c444423090");
  EXPECT_EQ(sha256_hex(f.pair.public_key),
            "ea00a4c31a9a7f2241dd19192fe560dabc61771167a442803b2aff213a8111a1");
  EXPECT_EQ(sha256_hex(f.signature),
            "937b11cafa0692f05c6f198998ce3442ca0ba5495c74bace09f8c8cfbf66156f");
}

}  // namespace
}  // namespace primitives
