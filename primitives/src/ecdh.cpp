/*
 * Generates key pairs, derives public keys and computes ECDH shared secrets on four curves with
 * OpenSSL. Each public operation builds its own group, turns the secret bytes into a checked
 * scalar with read_scalar, and hands that to multiply, which relies on the range already being
 * checked. Bad keys from the caller come back as error strings, whereas library failures go to the
 * fatal checks. Secret keys and shared secrets are big-endian and of fixed length, the curve's
 * field size.
 */
#include "primitives/ecdh.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <memory>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "primitives/random.hpp"

namespace primitives {
namespace {

// One deleter serves all four OpenSSL types by overload. Numbers go through BN_clear_free, which
// wipes them first, since they hold scalars and shared coordinates.
struct Free {
  void operator()(EC_GROUP* g) const { EC_GROUP_free(g); }
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

int curve_nid(Curve c) {
  switch (c) {
    case Curve::p256: return NID_X9_62_prime256v1;
    case Curve::p384: return NID_secp384r1;
    case Curve::p521: return NID_secp521r1;
    case Curve::secp256k1: return NID_secp256k1;
  }
  // Reached only for a value outside the enum; OpenSSL then finds no group and group_of stops the
  // program.
  return NID_undef;
}

Owned<EC_GROUP> group_of(Curve c) {
  Owned<EC_GROUP> g(EC_GROUP_new_by_curve_name(curve_nid(c)));
  base::ensure(g != nullptr, "OpenSSL lacks a curve the protocol needs");
  return g;
}

// The scalar as a BIGNUM (constant-time flagged), or an error unless 1 <= k < n.
std::expected<Owned<BIGNUM>, std::string> read_scalar(Curve c, const EC_GROUP* g,
                                                      base::ByteView secret_key) {
  // The length must match exactly, so a key with leading zero bytes has to keep them.
  if (secret_key.size() != curve_field_size(c)) {
    return std::unexpected(base::format("{}: secret key must be {} bytes, got {}",
                                        curve_name(c), curve_field_size(c), secret_key.size()));
  }
  Owned<BIGNUM> k(BN_secure_new());
  base::ensure(k != nullptr, "out of memory");
  // Set before the scalar is used, since OpenSSL looks at this flag to choose its constant-time
  // paths.
  BN_set_flags(k.get(), BN_FLG_CONSTTIME);
  if (BN_bin2bn(secret_key.data(), static_cast<int>(secret_key.size()), k.get()) == nullptr) {
    base::fatal("BN_bin2bn failed");
  }
  // Zero and the order itself would both give the point at infinity, and a larger value would act
  // as a second name for a key already in range.
  if (BN_is_zero(k.get()) || BN_cmp(k.get(), EC_GROUP_get0_order(g)) >= 0) {
    return std::unexpected(base::format("{}: secret key out of range", curve_name(c)));
  }
  return k;
}

// k * point (or k * G when point is null), as an uncompressed point or its X coordinate.
base::SecretBytes multiply(Curve c, const EC_GROUP* g, const BIGNUM* k, const EC_POINT* point,
                           bool x_only) {
  Owned<BN_CTX> ctx(BN_CTX_secure_new());
  Owned<EC_POINT> r(EC_POINT_new(g));
  base::ensure(ctx && r, "out of memory");
  // EC_POINT_mul adds a generator term and a point term, and a null leaves a term out. So k goes
  // in the first scalar slot for k * G and in the second for k * point.
  const int ok = point == nullptr ? EC_POINT_mul(g, r.get(), k, nullptr, nullptr, ctx.get())
                                  : EC_POINT_mul(g, r.get(), nullptr, point, k, ctx.get());
  base::ensure(ok == 1, "EC_POINT_mul failed");
  // The cofactor is 1 on all four curves and the peer point is checked, so k*P is never
  // the point at infinity for 1 <= k < n.
  base::ensure(EC_POINT_is_at_infinity(g, r.get()) == 0, "ECDH result at infinity");
  base::SecretBytes out;
  if (x_only) {
    Owned<BIGNUM> x(BN_secure_new());
    base::ensure(x != nullptr, "out of memory");
    base::ensure(EC_POINT_get_affine_coordinates(g, r.get(), x.get(), nullptr, ctx.get()) == 1,
                 "EC_POINT_get_affine_coordinates failed");
    out.resize(curve_field_size(c));
    // Padding keeps the length fixed. About one X coordinate in 256 starts with a zero byte, which
    // BN_bn2bin would drop, and the two sides' secrets would then depend on how each handles the
    // short form.
    base::ensure(BN_bn2binpad(x.get(), out.data(), static_cast<int>(out.size())) ==
                     static_cast<int>(out.size()),
                 "BN_bn2binpad failed");
  } else {
    out.resize(curve_public_key_size(c));
    // The call returns the number of bytes written, so the comparison also catches a size that
    // disagrees with the curve: for P-256, 65 bytes, being 0x04, X and Y.
    base::ensure(EC_POINT_point2oct(g, r.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(),
                                    out.size(), ctx.get()) == out.size(),
                 "EC_POINT_point2oct failed");
  }
  return out;
}

}  // namespace

std::string_view curve_name(Curve c) {
  switch (c) {
    case Curve::p256: return "P-256";
    case Curve::p384: return "P-384";
    case Curve::p521: return "P-521";
    case Curve::secp256k1: return "secp256k1";
  }
  return "curve";
}

EcKeyPair ec_generate(Curve c) {
  const auto g = group_of(c);
  const int order_bits = BN_num_bits(EC_GROUP_get0_order(g.get()));
  const std::size_t size = curve_field_size(c);
  EcKeyPair pair;
  pair.secret_key.resize(size);
  // Rejection sampling below the order; bits above the order's length are cleared first
  // (P-521's 66 bytes hold 528 bits), which keeps the draw uniform.
  const int excess = static_cast<int>(size * 8) - order_bits;
  for (;;) {
    random_bytes(pair.secret_key);
    // For P-521 excess is 528 - 521 = 7 and the mask is 0x01; for the other curves it is 0 and the
    // mask 0xFF changes nothing. Only the first byte is masked, so excess must stay below 8.
    pair.secret_key[0] &= static_cast<std::uint8_t>(0xFF >> excess);
    auto k = read_scalar(c, g.get(), pair.secret_key);
    // A draw of zero or not below the order is thrown away, not reduced, as reduction would favour
    // small values. The order has its top bit set, so at least about half the draws pass, and the
    // next one overwrites the whole buffer.
    if (!k) continue;
    auto pub = multiply(c, g.get(), k->get(), nullptr, false);
    // Copied out of the secret buffer type into ordinary bytes, as a public key needs no wiping.
    pair.public_key.assign(pub.begin(), pub.end());
    return pair;
  }
}

std::expected<base::Bytes, std::string> ec_public_key(Curve c, base::ByteView secret_key) {
  const auto g = group_of(c);
  auto k = read_scalar(c, g.get(), secret_key);
  if (!k) return std::unexpected(k.error());
  auto pub = multiply(c, g.get(), k->get(), nullptr, false);
  return base::Bytes(pub.begin(), pub.end());
}

std::expected<base::SecretBytes, std::string> ecdh(Curve c, base::ByteView secret_key,
                                                   base::ByteView peer_public_key) {
  const auto g = group_of(c);
  // The size is compared first, so the first byte is not read from an empty key. Requiring 0x04
  // rules out the compressed and hybrid encodings.
  if (peer_public_key.size() != curve_public_key_size(c) || peer_public_key[0] != 0x04) {
    return std::unexpected(base::format("{}: public key must be an uncompressed point of {} bytes",
                                        curve_name(c), curve_public_key_size(c)));
  }
  Owned<EC_POINT> peer(EC_POINT_new(g.get()));
  base::ensure(peer != nullptr, "out of memory");
  // oct2point refuses coordinates outside the field and points off the curve.
  if (EC_POINT_oct2point(g.get(), peer.get(), peer_public_key.data(), peer_public_key.size(),
                         nullptr) != 1 ||
      EC_POINT_is_on_curve(g.get(), peer.get(), nullptr) != 1) {
    ERR_clear_error();  // leave no stale entries on this thread's OpenSSL error queue
    return std::unexpected(base::format("{}: public key is not a point of the curve",
                                        curve_name(c)));
  }
  // The peer's key has been checked by now, so when both keys are bad the error is about the
  // public one.
  auto k = read_scalar(c, g.get(), secret_key);
  if (!k) return std::unexpected(k.error());
  // The result is the bare X coordinate, with no hash or key derivation applied.
  return multiply(c, g.get(), k->get(), peer.get(), true);
}

}  // namespace primitives
