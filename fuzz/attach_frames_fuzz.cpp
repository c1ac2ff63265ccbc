// The attachment frames and the manifest as a peer could send them. The first
// byte picks the reader: the manifest record itself (its bounds checked from
// its head), or one of the four frames signed by the harness's key. What reads
// must hold to the bounds the receivers rely on and read back the same once
// written again; a bitmap is walked against every chunk it could name.

#include "harness.hpp"
#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/byte_string.hpp"
#include "signed_input.hpp"

namespace {

namespace att = qorvat::attachments;
namespace wire = qorvat::network::wire;

const primitives::Ed25519KeyPair& signer() {
  static const auto k = fuzz::fixed_key(0x6B);
  return k;
}

void check_manifest(base::ByteView bytes) {
  auto m = att::read_peer_manifest(bytes);
  if (!m) return;
  fuzz::check(m->chunk_size == att::kChunkSize, "manifest chunk size");
  fuzz::check(m->total_size <= att::kMaxBlobTotal, "manifest total");
  fuzz::check(m->chunk_hashes.size() == att::chunk_count(m->total_size), "manifest count");
  fuzz::check(att::manifest_bytes(*m) == base::Bytes(bytes.begin(), bytes.end()), "manifest round trip");
}

void check_want(base::ByteView want) {
  std::size_t wanted = 0;
  for (std::uint64_t i = 0; i < 8 * want.size() + 8; ++i) wanted += att::chunk_wanted(want, i);
  fuzz::check(wanted == att::wanted_count(want), "want count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte() % 6;
  const base::ByteView rest = in.rest();
  if (pick == 0) {
    check_manifest(rest);
    return 0;
  }
  if (pick == 1) {
    (void)att::detect_attach_kind(rest, "x.qxd");
    (void)att::media_kind_label(rest);
    return 0;
  }
  auto doc = fuzz::signed_as(rest, signer());
  if (!doc) return 0;
  const wire::Key32 me = signer().public_key();
  switch (pick) {
    case 2:
      if (auto f = wire::parse_attach_req(*doc)) {
        fuzz::check(f->sender == me, "attach_req sender");
        if (f->want) check_want(*f->want);
      }
      break;
    case 3:
      if (auto f = wire::parse_attach_blob(*doc)) fuzz::check(f->sender == me, "attach_blob sender");
      break;
    case 4:
      if (auto f = wire::parse_attach_manifest(*doc)) fuzz::check(f->sender == me, "attach_manifest sender");
      break;
    default:
      if (auto f = wire::parse_attach_chunk(*doc)) fuzz::check(f->sender == me, "attach_chunk sender");
      break;
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qxd::Kind;
  using qxd::QxdType;
  auto frame = [](std::uint8_t pick, std::string_view name, std::vector<std::pair<std::string, QxdType>> fields) {
    return picked_frame(pick, signer(), name, std::move(fields));
  };
  auto with_pick = [](std::uint8_t pick, base::Bytes body) {
    body.insert(body.begin(), pick);
    return body;
  };
  att::BlobManifest m;
  m.total_size = 600'000;
  m.chunk_size = att::kChunkSize;
  m.chunk_hashes.assign(3, att::Hash32{});
  const QxdType tok = QxdType::bytes(Kind::hg, base::Bytes(32, 7));
  const QxdType hash = QxdType::bytes(Kind::hb, base::Bytes(32, 8));
  const QxdType data = qxd::byte_string_value(base::Bytes(60, 9));
  return {
      {"manifest", with_pick(0, att::manifest_bytes(m))},
      {"kind-png", with_pick(1, base::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})},
      {"attach-req", frame(2, "attach_req", {{"tok", tok}, {"hash", hash},
                                             {"want", QxdType::bytes(Kind::hR, base::Bytes{0x09, 0x02})}})},
      {"attach-blob", frame(3, "attach_blob", {{"tok", tok}, {"hash", hash}, {"data", data}})},
      {"attach-manifest", frame(4, "attach_manifest", {{"tok", tok}, {"hash", hash}, {"data", data}})},
      {"attach-chunk", frame(5, "attach_chunk", {{"tok", tok}, {"hash", hash}, {"idx", QxdType::u(2)}, {"data", data}})},
  };
}

}  // namespace fuzz
