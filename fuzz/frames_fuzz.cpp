// The peer frame catalogue past its signature check: the input is a document the
// harness signs with its own key before each parser reads it, so the parsers'
// field readers see what a contact could send. The first byte picks the parser.
// No parser may crash or allocate without bound, and a frame that parses names
// the harness's key.

#include <algorithm>

#include "frame_parsers.hpp"
#include "harness.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/header.hpp"
#include "signed_input.hpp"

namespace {

const primitives::Ed25519KeyPair& signer() {
  static const auto k = fuzz::fixed_key(0x5A);
  return k;
}

// A chain_sync frame as the fleet's builder writes it (a real sealed payload of
// `plain` under a fixed key, the harness's key as its signer), its egg emptied
// for the harness to sign. Empty when it fails.
base::Bytes built_chain_sync(std::uint64_t ek, base::ByteView plain) {
  std::array<std::uint8_t, 32> key;
  key.fill(0x5E);
  auto sealed = primitives::seal_box(key, plain);
  if (!sealed) return {};
  qorvat::network::wire::Key32 tok;
  tok.fill(7);
  auto frame = qorvat::network::wire::build_chain_sync_frame(tok, ek, std::move(*sealed), 5,
                                                             qorvat::network::wire::frame_signer_of(signer()));
  if (!frame) return {};
  // The harness signs its input itself: the egg goes back to its empty slot.
  auto header = qxd::QxdHeader::parse(*frame);
  if (!header || !header->slots.eggs) return {};
  for (const qxd::EggLocation& egg : header->slots.eggs->list()) {
    std::fill_n(frame->begin() + static_cast<std::ptrdiff_t>(egg.offset), egg.len, std::uint8_t{0});
  }
  base::Bytes out{2};
  out.insert(out.end(), frame->begin(), frame->end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte();
  const base::ByteView rest = in.rest();
  auto doc = fuzz::signed_as(rest, signer());
  if (!doc) return 0;
  const auto& frames = fuzz::frame_parsers();
  frames[pick % frames.size()](*doc);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qxd::Kind;
  using qxd::QxdType;
  // Frames with the signer's empty slot: the harness signs them.
  auto frame = [](std::uint8_t pick, std::string_view name, std::vector<std::pair<std::string, QxdType>> fields) {
    return picked_frame(pick, signer(), name, std::move(fields));
  };
  const QxdType tok = QxdType::bytes(Kind::hg, base::Bytes(32, 7));
  const QxdType hash = QxdType::bytes(Kind::hb, base::Bytes(32, 8));
  const QxdType data = qxd::byte_string_value(base::Bytes(20, 9));
  return {
      {"hist-req", frame(0, "hist_req", {{"tok", tok}, {"before", QxdType::e(qxd::OrvenTime::e6(1))},
                                         {"limit", QxdType::u(5)}, {"rid", hash}})},
      {"chain-sync", frame(2, "chain_sync", {{"tok", tok}, {"ek", QxdType::u(2)}, {"data", data}})},
      {"chain-sync-built", built_chain_sync(5, base::Bytes(64, 3))},
      {"chain-sync-built-wide-epoch", built_chain_sync(0x1'0000'0001, base::Bytes(300, 4))},
      {"chain-sync-built-empty", built_chain_sync(0, {})},
      {"friend-knock", frame(5, "friend_knock", {{"tok", tok}, {"data", data}})},
      {"depart-req", frame(9, "depart_req", {{"t", QxdType::e(qxd::OrvenTime::e6(1))},
                                             {"cs", QxdType::bytes(Kind::ge, base::Bytes(64, 1))},
                                             {"it", QxdType::u(1)}})},
      {"attach-chunk", frame(14, "attach_chunk", {{"tok", tok}, {"hash", hash}, {"idx", QxdType::u(3)}, {"data", data}})},
      {"pigeon-chunk", frame(17, "pigeon_chunk", {{"tok", tok}, {"hash", hash}, {"idx", QxdType::u(3)}, {"data", data},
                                                  {"sz", QxdType::u(100)},
                                                  {"snm", QxdType::bytes(Kind::hR, base::Bytes{'f'})}})},
      {"pigeon-want", frame(18, "pigeon_want", {{"tok", tok}, {"hash", hash}, {"want", QxdType::u(2)}})},
      {"chain-reset", frame(21, "chain_reset", {{"tok", tok}, {"data", data}})},
  };
}

}  // namespace fuzz
