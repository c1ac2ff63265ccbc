// Speed of the ceremony's heavy steps: the 29 eggs over both sides' public keys
// (two Classic McEliece keys of 524,160 bytes, about 1.1 MB hashed), reading a
// full offer (about 0.57 MB) with its signature check, building and signing our
// offer, and a KEM response, with Ed25519 and Falcon-512 eggs.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/fn_dsa.hpp"
#include "qorvat/network/status/ceremony_sends.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/types/clutch_eggs.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "zemk/device_signer.hpp"

namespace {


std::array<std::uint8_t, 32> fill32(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

base::Bytes pattern(std::size_t n, std::uint8_t seed) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 31);
  return b;
}

// Public-key sizes of the algorithms' usual encodings, in egg order after X25519.
constexpr std::size_t kKeySizes[] = {97, 33, 65, 133, 15632, 21520, 1138, 1039, 1568, 524160, 7245};
struct Side {
  std::vector<base::Bytes> keys;
  qorvat::types::ClutchPublicKeyViews view;
  explicit Side(std::uint8_t seed) {
    for (std::size_t i = 0; i < 11; ++i) keys.push_back(pattern(kKeySizes[i], static_cast<std::uint8_t>(seed + i)));
    view.x25519 = fill32(seed);
    base::ByteView* slots[] = {&view.p384,     &view.secp256k1, &view.p256,      &view.p521,
                               &view.frodo976, &view.frodo1344, &view.ntru701,   &view.sntrup761,
                               &view.mlkem1024, &view.mceliece460896, &view.hqc256};
    for (std::size_t i = 0; i < 11; ++i) *slots[i] = keys[i];
  }
};

void BM_BuildClutchEggs(benchmark::State& state) {
  const Side low(1), high(0x81);
  const qorvat::types::ClutchKeyMaterial material{low.view, high.view};
  std::size_t bytes = 5 * 32;
  for (const auto& k : low.keys) bytes += 2 * k.size();
  bytes += 64;
  for (auto _ : state) {
    auto eggs = qorvat::types::build_clutch_eggs(fill32(0x11), fill32(0x22), fill32(0x33), fill32(0x44), fill32(0x55),
                                                 material);
    benchmark::DoNotOptimize(eggs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BuildClutchEggs)->Unit(benchmark::kMicrosecond);

// A full offer body over `side`'s keys.
qorvat::network::wire::ClutchOfferBody offer_body(const Side& side) {
  qorvat::network::wire::ClutchOfferBody body;
  body.tok = fill32(9);
  body.x25519 = fill32(7);
  for (std::size_t i = 0; i < 11; ++i) body.keys[i] = side.keys[i];
  return body;
}

// A full offer, signed with the Ed25519 egg.
base::Bytes full_offer(const primitives::Ed25519KeyPair& key) {
  const Side side(7);
  return qorvat::network::wire::build_clutch_offer(offer_body(side), key.public_key(), key.seed(), 1'000'000, nullptr)
      .value()
      .doc;
}

void BM_ParseClutchOffer(benchmark::State& state) {
  const auto key = primitives::Ed25519KeyPair::from_seed(fill32(0x51));
  const base::Bytes doc = full_offer(key);
  for (auto _ : state) {
    auto offer = qorvat::network::wire::parse_clutch_offer(doc);
    if (!offer) state.SkipWithError(offer.error().text.c_str());
    benchmark::DoNotOptimize(offer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["offer_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_ParseClutchOffer)->Unit(benchmark::kMicrosecond);

zemk::DeviceSigner full_keys(const primitives::Ed25519KeyPair& ed) {
  auto falcon = primitives::fn_dsa_keygen(fill32(0x5A));
  return zemk::DeviceSigner::full(
      zemk::DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key), ed, {}, {}});
}

// Our offer built and signed with Ed25519 and Falcon-512 eggs, as a device
// with its full key set sends it (about 0.57 MB).
void BM_BuildClutchOffer(benchmark::State& state) {
  const auto ed = primitives::Ed25519KeyPair::from_seed(fill32(0x51));
  const zemk::DeviceSigner keys = full_keys(ed);
  const Side side(7);
  const auto body = offer_body(side);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto offer = qorvat::network::wire::build_clutch_offer(body, ed.public_key(), ed.seed(), 1'000'000, &keys);
    if (!offer) state.SkipWithError(offer.error().c_str());
    bytes = offer->doc.size();
    benchmark::DoNotOptimize(offer);
  }
  state.counters["offer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildClutchOffer)->Unit(benchmark::kMicrosecond);

qorvat::network::status::ClutchKemResponseRequest kem_request(const primitives::Ed25519KeyPair& signer) {
  qorvat::network::status::ClutchKemResponseRequest r;
  r.frodo976_ct = pattern(15744, 1);
  r.frodo1344_ct = pattern(21632, 2);
  r.ntru701_ct = pattern(1138, 3);
  r.sntrup761_ct = pattern(1039, 4);
  r.mlkem1024_ct = pattern(1568, 5);
  r.mceliece_ct = pattern(156, 6);
  r.hqc256_ct = pattern(14421, 7);
  r.x25519_eph = fill32(8);
  r.p384_eph = pattern(97, 9);
  r.secp256k1_eph = pattern(33, 10);
  r.p256_eph = pattern(65, 11);
  r.p521_eph = pattern(133, 12);
  r.tok = fill32(13);
  r.provenance = fill32(14);
  r.signer_key = signer.public_key();
  r.signing_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(fill32(0x42)));
  return r;
}

// Building and signing with the Ed25519 and Falcon-512 eggs: the document, BLAKE3
// over about 55 KB and the two signatures.
void BM_BuildSignedKemResponse(benchmark::State& state) {
  const auto ed = primitives::Ed25519KeyPair::from_seed(fill32(0x42));
  const zemk::DeviceSigner keys = full_keys(ed);
  const auto r = kem_request(ed);
  std::int64_t now = 1'000'000;
  std::size_t size = 0;
  for (auto _ : state) {
    auto doc = qorvat::network::status::build_clutch_kem_response(r, ++now, &keys);
    if (!doc) state.SkipWithError(doc.error().c_str());
    size = doc->size();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["doc_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildSignedKemResponse)->Unit(benchmark::kMicrosecond);

// One Falcon-512 signature of a 32-byte digest, the floor of the one above.
void BM_FalconSignature(benchmark::State& state) {
  auto falcon = primitives::fn_dsa_keygen(fill32(0x5A));
  auto digest = fill32(0x77);
  for (auto _ : state) {
    ++digest[0];
    auto sig = primitives::fn_dsa_sign(falcon.secret_key, digest, fill32(0x33));
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_FalconSignature)->Unit(benchmark::kMicrosecond);

}  // namespace
