// The attachment hot paths: the payload seal and open of one 262,144-byte chunk
// beside libsodium's own XChaCha20-Poly1305 call, a chunk frame built and signed
// (Ed25519 alone, and with a Falcon-512 egg), and the kind sniff of 8 KiB.

#include <sodium.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "primitives/ed25519.hpp"
#include "primitives/fn_dsa.hpp"
#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "zemk/device_signer.hpp"

namespace {

namespace att = qorvat::attachments;
namespace wire = qorvat::network::wire;

constexpr std::size_t kChunk = 262'144;

std::array<std::uint8_t, 32> fill32(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

base::Bytes pattern(std::size_t n, std::uint8_t seed) {
  base::Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

const std::array<std::uint8_t, 32> kKey = fill32(0x3C);

void BM_AttachSealChunk(benchmark::State& state) {
  const base::Bytes plain = pattern(kChunk, 1);
  for (auto _ : state) {
    auto sealed = att::aead_seal(kKey, plain);
    benchmark::DoNotOptimize(sealed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_AttachSealChunk)->Unit(benchmark::kMicrosecond);

void BM_AttachOpenChunk(benchmark::State& state) {
  const base::Bytes sealed = att::aead_seal(kKey, pattern(kChunk, 2)).value();
  for (auto _ : state) {
    auto plain = att::aead_open(kKey, sealed);
    if (!plain) state.SkipWithError(plain.error().c_str());
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_AttachOpenChunk)->Unit(benchmark::kMicrosecond);

// The reference: libsodium's combined XChaCha20-Poly1305 into a buffer made once.
void BM_SodiumXChaChaEncryptChunk(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("sodium_init");
  const base::Bytes plain = pattern(kChunk, 3);
  base::Bytes out(kChunk + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
  for (auto _ : state) {
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &len, plain.data(), plain.size(), nullptr, 0, nullptr,
                                               nonce.data(), kKey.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_SodiumXChaChaEncryptChunk)->Unit(benchmark::kMicrosecond);

// A sealed chunk built into its frame and signed; the argument is 1 with the
// device's Falcon-512 key beside its Ed25519 key.
void BM_AttachChunkFrameBuild(benchmark::State& state) {
  const auto ed = primitives::Ed25519KeyPair::from_seed(fill32(0x51));
  std::shared_ptr<const qxd::DeviceKeys> keys;
  if (state.range(0) == 1) {
    auto falcon = primitives::fn_dsa_keygen(fill32(0x5A));
    keys = std::make_shared<zemk::DeviceSigner>(zemk::DeviceSigner::full(
        zemk::DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key), ed, {}, {}}));
  }
  const wire::FrameSigner signer = wire::frame_signer_of(ed, keys);
  const base::Bytes sealed = att::aead_seal(kKey, pattern(kChunk, 4)).value();
  for (auto _ : state) {
    auto frame = wire::build_attach_chunk_frame(fill32(1), fill32(2), 3, sealed, 7'000'000'000'000, signer);
    if (!frame) state.SkipWithError(frame.error().c_str());
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_AttachChunkFrameBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 8 KiB of text without a signature: the longest path, the UTF-8 check of the sample.
void BM_DetectAttachKind8KiB(benchmark::State& state) {
  base::Bytes text(8192);
  const std::string_view line = "int main() { return 0; } // \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n";
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(line[i % line.size()]);
  for (auto _ : state) {
    auto kind = att::detect_attach_kind(text, "main.cpp");
    benchmark::DoNotOptimize(kind);
  }
}
BENCHMARK(BM_DetectAttachKind8KiB)->Unit(benchmark::kNanosecond);

}  // namespace
