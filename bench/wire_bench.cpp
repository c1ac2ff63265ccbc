// Speed of the peer wire decoders on their hot paths: a 1 KiB chat frame through
// the datagram codec, and a signed 1 KiB attachment chunk through its parser
// (with and without the Ed25519 verification that dominates it).

#include <benchmark/benchmark.h>

#include "primitives/ed25519.hpp"
#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/first_section.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"

namespace {

using namespace qorvat::network::wire;
using qxd::Kind;
using qxd::QxdType;

Key32 key(std::uint8_t fill) {
  Key32 k;
  k.fill(fill);
  return k;
}

Msg kib_msg() {
  Msg m;
  m.head = {1234567, key(1), {}};
  m.tok = key(2);
  m.lane = key(3);
  m.prev = key(4);
  m.era = 9;
  m.data = base::Bytes(1024, 0x5A);
  return m;
}

void BM_MsgFromQxdBytes(benchmark::State& state) {
  const base::Bytes doc = to_qxd_bytes(kib_msg());
  for (auto _ : state) benchmark::DoNotOptimize(from_qxd_bytes(doc));
}
BENCHMARK(BM_MsgFromQxdBytes);

void BM_MsgToQxdBytes(benchmark::State& state) {
  const ZemkMessage m = kib_msg();
  for (auto _ : state) benchmark::DoNotOptimize(to_qxd_bytes(m));
}
BENCHMARK(BM_MsgToQxdBytes);

base::Bytes signed_chunk() {
  const auto signer = primitives::Ed25519KeyPair::from_seed(key(7));
  qxd::QxdBuilder b;
  b.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(signer.public_key().begin(), signer.public_key().end())),
              qxd::egg_slots_for_mask(1));
  qxd::QxdSection s("attach_chunk");
  s.add_value("tok", QxdType::bytes(Kind::hg, base::Bytes(32, 1)));
  s.add_value("hash", QxdType::bytes(Kind::hb, base::Bytes(32, 2)));
  s.add_value("idx", QxdType::u(3));
  s.add_value("data", qxd::byte_string_value(base::Bytes(1024, 0x33)));
  b.add_section(std::move(s));
  return *qxd::sign_document_with_keys(*b.build(), signer);
}

void BM_ParseAttachChunk(benchmark::State& state) {
  const base::Bytes doc = signed_chunk();
  for (auto _ : state) benchmark::DoNotOptimize(parse_attach_chunk(doc));
}
BENCHMARK(BM_ParseAttachChunk);

// Everything but the verification: the header and the chunk's fields read in place.
void BM_AttachChunkWithoutVerification(benchmark::State& state) {
  const base::Bytes doc = signed_chunk();
  for (auto _ : state) {
    auto header = qxd::QxdHeader::parse(doc);
    auto at = qxd::first_section_body(header->toc, doc, header->header_length);
    benchmark::DoNotOptimize(read_chunk_body("attach_chunk", doc, **at));
  }
}
BENCHMARK(BM_AttachChunkWithoutVerification);

}  // namespace
