// Speed of document signing and verified reading.

#include <benchmark/benchmark.h>

#include <array>

#include "allocation_count.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"
#include "../qxd/tests/verified_reference.hpp"

namespace {

using qxd::QxdType;

// A fixed seed gives the same key pair in each run, and Ed25519 signatures are deterministic, so
// the signed bytes repeat as well.
std::array<std::uint8_t, 32> seed() {
  std::array<std::uint8_t, 32> s;
  s.fill(0x21);
  return s;
}

// About 1 KiB, egg-signed with Ed25519 alone.
base::Bytes unsigned_frame(const primitives::Ed25519KeyPair& key) {
  // The public key is written into the document, so the frame must later be signed with the same
  // pair. The payload is 800 bytes; the key, hashes and header account for the rest.
  const auto& pub = key.public_key();
  qxd::QxdBuilder b;
  // Key and slots are set before build(), because the signing calls work on the finished bytes.
  b.with_eggs(QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section_fields("msg", {{"tok", QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 7))},
                               {"idx", QxdType::u(99)},
                               {"data", QxdType::v(0, base::Bytes(800, 0x61))}});
  return b.build().value();
}

void BM_VerifySignedFrame1KiB(benchmark::State& state) {
  const auto key = primitives::Ed25519KeyPair::from_seed(seed());
  const auto doc = qxd::sign_document_with_keys(unsigned_frame(key), key).value();
  // The pin is the signer's own key, so the accepting path is the one measured.
  const qxd::PinnedKey pin = key.public_key();
  // Taken after key generation, building and signing, so the figure below is the mean number of
  // allocations for one verified read.
  const std::uint64_t before = qorvat::bench::allocations.load();
  for (auto _ : state) {
    auto h = qxd::parse_verified_header(doc, pin);
    benchmark::DoNotOptimize(h->header_length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["allocs"] = static_cast<double>(qorvat::bench::allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VerifySignedFrame1KiB);

// The same verdict with every slot found again by walking the header (the slot
// locators, as the verified read worked before it read the header once).
void BM_VerifySignedFrame1KiBSlotLocators(benchmark::State& state) {
  // Seed, frame and pin are those of BM_VerifySignedFrame1KiB, so both the speed and the
  // allocation count can be set directly against it. Keep the two setups alike.
  const auto key = primitives::Ed25519KeyPair::from_seed(seed());
  const auto doc = qxd::sign_document_with_keys(unsigned_frame(key), key).value();
  const qxd::PinnedKey pin = key.public_key();
  const std::uint64_t before = qorvat::bench::allocations.load();
  for (auto _ : state) {
    // Both benchmarks run over the same signed bytes; only the way of reaching the verdict
    // differs.
    auto verdict = qxd::testing::reference_verified(doc, pin);
    benchmark::DoNotOptimize(verdict->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["allocs"] = static_cast<double>(qorvat::bench::allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VerifySignedFrame1KiBSlotLocators);

// Signing only: the build is measured by the builder benchmark.
void BM_SignDocumentEd25519(benchmark::State& state) {
  const auto key = primitives::Ed25519KeyPair::from_seed(seed());
  // Built once and never changed: signing returns a new document, so each pass signs the same
  // unsigned bytes.
  const auto doc = unsigned_frame(key);
  for (auto _ : state) {
    auto signed_doc = qxd::sign_qxd_document(doc, key.public_key(), seed(), nullptr);
    benchmark::DoNotOptimize(signed_doc->data());
  }
}
BENCHMARK(BM_SignDocumentEd25519);

}  // namespace
