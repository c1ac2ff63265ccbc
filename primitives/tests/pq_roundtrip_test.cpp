/*
 * Checks each listed KEM for its published sizes, for agreement between encapsulation and
 * decapsulation, and for its answers to altered and cut inputs. Falcon gets similar checks through
 * sign and verify. The last two tests cover the random source that key generation draws from: a
 * ScopedRandomSource replaces it for the current thread until the guard is destroyed, so the
 * nesting of guard scopes decides which bytes are drawn.
 */
#include <gtest/gtest.h>

#include <thread>

#include "primitives/chacha12.hpp"
#include "primitives/frodokem.hpp"
#include "primitives/ntru_hrss.hpp"
#include "primitives/ntru_lprime.hpp"
#include "primitives/pq_kems.hpp"
#include "primitives/pq_signatures.hpp"

namespace primitives {
namespace {

struct KemCase {
  const Kem* kem;
  std::size_t public_key, secret_key, ciphertext, shared_secret;  // the published sizes
};

class KemRoundTrip : public ::testing::TestWithParam<KemCase> {};

// Runs `fn` on a thread with the default stack (McEliece's key generation needs a lot).
template <class Fn>
void on_thread(Fn fn) {
  // Joining before returning keeps the locals that the lambda captures by reference alive for the
  // whole run.
  std::thread t(fn);
  t.join();
}

TEST_P(KemRoundTrip, SizesAgreementAndTamper) {
  const KemCase& c = GetParam();
  const Kem& kem = *c.kem;
  EXPECT_EQ(kem.public_key_size, c.public_key);
  EXPECT_EQ(kem.secret_key_size, c.secret_key);
  EXPECT_EQ(kem.ciphertext_size, c.ciphertext);
  EXPECT_EQ(kem.shared_secret_size, c.shared_secret);

  // An ASSERT in this lambda returns from the lambda only, so steps that depend on an earlier
  // result belong in here too.
  on_thread([&] {
    const auto pair = kem_keypair(kem);
    ASSERT_EQ(pair.public_key.size(), c.public_key);
    ASSERT_EQ(pair.secret_key.size(), c.secret_key);

    auto enc = kem_encapsulate(kem, pair.public_key);
    ASSERT_TRUE(enc.has_value()) << enc.error();
    ASSERT_EQ(enc->ciphertext.size(), c.ciphertext);
    ASSERT_EQ(enc->shared_secret.size(), c.shared_secret);

    auto dec = kem_decapsulate(kem, enc->ciphertext, pair.secret_key);
    ASSERT_TRUE(dec.has_value()) << dec.error();
    EXPECT_EQ(*dec, enc->shared_secret);

    auto tampered = enc->ciphertext;
    // One flipped bit in the middle, such as byte 784 of ML-KEM's 1568. Decapsulation must still
    // return a value, only a different secret: an altered ciphertext of the right size is not
    // reported as an error.
    tampered[tampered.size() / 2] ^= 0x01;
    auto bad = kem_decapsulate(kem, tampered, pair.secret_key);
    ASSERT_TRUE(bad.has_value()) << bad.error();
    EXPECT_NE(*bad, enc->shared_secret);

    // A wrong length, unlike altered content, is an error with a text.
    auto short_ct = kem_decapsulate(kem, base::ByteView(enc->ciphertext).first(10), pair.secret_key);
    ASSERT_FALSE(short_ct.has_value());
    EXPECT_NE(short_ct.error().find("ciphertext must be"), std::string::npos) << short_ct.error();
    EXPECT_FALSE(kem_encapsulate(kem, base::ByteView(pair.public_key).first(c.public_key - 1)));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Pq, KemRoundTrip,
    ::testing::Values(KemCase{&ml_kem_1024, 1568, 3168, 1568, 32},
                      KemCase{&hqc_256, 7245, 7317, 14421, 64},
                      KemCase{&mceliece460896, 524160, 13608, 156, 32},
                      KemCase{&frodokem_976_shake, 15632, 31296, 15792, 24},
                      KemCase{&frodokem_1344_shake, 21520, 43088, 21696, 32},
                      KemCase{&ntru_hrss_701, 1138, 1450, 1138, 32},
                      KemCase{&ntrulpr761, 1039, 1294, 1167, 32}),
    [](const auto& info) {
      std::string n(info.param.kem->name);
      // GoogleTest accepts only letters, digits and underscores here, and the cast keeps a
      // negative char out of isalnum, where it would be undefined behaviour.
      for (auto& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(SignatureRoundTrip, FalconPadded512) {
  const SignatureScheme& s = falcon_padded_512;
  EXPECT_EQ(s.public_key_size, 897u);
  EXPECT_EQ(s.signature_size, 666u);
  const auto pair = signature_keypair(s);
  // Falcon's public key starts with the base-2 logarithm of its degree: 2^9 = 512.
  EXPECT_EQ(pair.public_key[0], 0x09);
  const auto msg = base::as_bytes("a message worth signing");
  auto sig = sign(s, msg, pair.secret_key);
  ASSERT_TRUE(sig.has_value()) << sig.error();
  EXPECT_EQ(sig->size(), 666u);
  EXPECT_TRUE(verify(s, msg, *sig, pair.public_key));

  auto tampered = *sig;
  tampered[100] ^= 0x04;
  EXPECT_FALSE(verify(s, msg, tampered, pair.public_key));
  EXPECT_FALSE(verify(s, base::as_bytes("another message"), *sig, pair.public_key));
  EXPECT_FALSE(verify(s, msg, *sig, base::ByteView(pair.public_key).first(896)));
  EXPECT_FALSE(sign(s, msg, base::ByteView(pair.secret_key).first(12)).has_value());
}

// With a deterministic source installed, key generation repeats exactly; without, it does not.
TEST(RandomOverride, MakesKeyGenerationDeterministic) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = 7;
  auto derive = [&] {
    // A new stream per call restarts from the seed; a shared one would run on and give the second
    // call different bytes. The guard is declared after the stream, so the override ends before
    // the stream dies.
    ChaCha12Stream stream(seed);
    ScopedRandomSource guard(stream);
    return kem_keypair(ml_kem_1024);
  };
  const auto a = derive();
  const auto b = derive();
  EXPECT_EQ(a.public_key, b.public_key);
  EXPECT_EQ(a.secret_key, b.secret_key);
  EXPECT_NE(kem_keypair(ml_kem_1024).public_key, a.public_key);

  // The override is per thread: another thread keeps drawing from the OS.
  base::Bytes other;
  {
    ChaCha12Stream stream(seed);
    ScopedRandomSource guard(stream);
    // The seed is the one used for a, so an override that reached this thread would reproduce
    // a.public_key. Joining inside the guard's scope keeps the override in force for the whole
    // run.
    std::thread t([&] { other = kem_keypair(ml_kem_1024).public_key; });
    t.join();
  }
  EXPECT_NE(other, a.public_key);
}

TEST(RandomOverride, GuardsNest) {
  struct Constant final : RandomSource {
    std::uint8_t value;
    explicit Constant(std::uint8_t v) : value(v) {}
    void fill(std::span<std::uint8_t> out) override { std::fill(out.begin(), out.end(), value); }
  };
  Constant one(1), two(2);
  std::array<std::uint8_t, 4> buf{};
  {
    ScopedRandomSource outer(one);
    {
      ScopedRandomSource inner(two);
      // The inner guard wins while it lives, giving 2; its destruction brings back the outer
      // source, giving 1, and not the OS source.
      draw_random(buf);
      EXPECT_EQ(buf[3], 2);
    }
    draw_random(buf);
    EXPECT_EQ(buf[3], 1);
  }
  std::array<std::uint8_t, 32> os{};
  draw_random(os);
  EXPECT_NE(os, (std::array<std::uint8_t, 32>{}));  // 2^-256 chance of a false failure
}

}  // namespace
}  // namespace primitives
