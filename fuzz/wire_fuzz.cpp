// Bytes peers and strangers send: the datagram messages, the punch codec, the LAN
// beacon, the peer frames, address records, sync rows and the sealed pong part.
// The first byte picks the decoder. What decodes is written again and reads back
// the same; no decoder may crash, allocate without bound or take an unsigned frame.

#include <functional>

#include "frame_parsers.hpp"
#include "harness.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "signed_input.hpp"
#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/network/wire/sync_rows.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "yelb/seal.hpp"

namespace {

using namespace qorvat::network;
using namespace qorvat::network::wire;

// Routes one input to one decoder by its first byte and feeds it the rest. Messages and address
// records that decode are encoded and decoded again, and must compare equal; the other decoders
// called here only have to return. The seeds carry the same leading byte, so their numbers must
// follow the order of the dispatch switch and of the frame parser list. This key opens the sealed
// part, seals its seed and is also the seed of the signing pair.
const Key32 kPongKey = [] {
  Key32 k;
  k.fill(0x3C);
  return k;
}();

// Made on the first call from a fixed seed and then reused, so the public key and the signatures
// in the seeds are the same on every run.
const primitives::Ed25519KeyPair& signer() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(kPongKey);
  return k;
}

// A decoded message minus what the encoder never writes.
ZemkMessage written_part(ZemkMessage m) {
  // A Pong can decode with these three fields set, yet they are lost on writing, so comparing them
  // would fail a correct round trip. Should the encoder start to write one, its reset here has to
  // go, or the check stays blind to it.
  if (auto* p = std::get_if<Pong>(&m)) {
    p->sync_rows.clear();
    p->name.reset();
    p->apin.reset();
  }
  return m;
}

void message(base::ByteView bytes) {
  auto m = from_qxd_bytes(bytes);
  if (!m) return;
  // The comparison is with the trimmed message, not with the input bytes, so an input may be
  // encoded differently from what the encoder writes and still pass.
  const ZemkMessage want = written_part(*m);
  auto again = from_qxd_bytes(to_qxd_bytes(want));
  fuzz::check(again.has_value() && *again == want, "a message reads back as written");
}

void punch(base::ByteView bytes) { (void)parse_punch_message(bytes); }

void beacon(base::ByteView bytes) {
  FixedLocalIp local(Ipv4Octets{10, 0, 0, 1});
  Key32 own;
  own.fill(0xEE);
  (void)parse_lan_discovery(bytes, SocketAddr::v4({10, 0, 0, 2}, 4384), own, local);
}

// The first section's fields, when the bytes are a document.
std::optional<qxd::QxdSection> first_section(base::ByteView bytes) {
  // The section is looked up through the header's table of contents and starts from the header's
  // length, so the header has to parse first; a failure in either step yields nothing.
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return std::nullopt;
  auto section = qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
  if (!section) return std::nullopt;
  return std::move(*section);
}

void records(base::ByteView bytes) {
  auto section = first_section(bytes);
  if (!section) return;
  for (const auto& f : section->fields) {
    auto r = decode_peer_record(f.values);
    // Fields that are not address records are normal here, as the sync rows share the section;
    // they are skipped, not counted as failures.
    if (!r) continue;
    auto again = decode_peer_record(peer_record_fields(*r).values);
    fuzz::check(again.has_value() && *again == *r, "an address record reads back as written");
    (void)verify_peer_record(*r);
  }
  (void)read_sync_rows(section->fields);
}

// Uses the key the pongsec seed is sealed with, so that seed gets past the seal to the section
// inside.
void pongsec(base::ByteView bytes) { (void)open_pongsec(bytes, kPongKey); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte();
  const base::ByteView bytes = in.rest();
  const auto& frames = fuzz::frame_parsers();
  // With n frame parsers the remainder runs from 0 to 4 + n. Values 0 to 4 are the fixed decoders
  // and the rest, less 5, index the list: 14 gives frames[9] when n is at least 10. A new fixed
  // case moves every frame, so both fives and the seed tags must change with it.
  switch (pick % (5 + frames.size())) {
    case 0: message(bytes); break;
    case 1: punch(bytes); break;
    case 2: beacon(bytes); break;
    case 3: records(bytes); break;
    case 4: pongsec(bytes); break;
    default: frames[pick % (5 + frames.size()) - 5](bytes); break;
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qxd::Kind;
  using qxd::QxdType;
  // Puts the decoder's number in front, the byte the entry point takes off again.
  auto tagged = [](std::uint8_t pick, base::ByteView rest) {
    base::Bytes b{pick};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  auto key = [](std::uint8_t fill) {
    Key32 k;
    k.fill(fill);
    return k;
  };
  SignedHead head{77, signer().public_key(), key(2), {}};
  PeerRecord peer{SocketAddr::v4({10, 0, 0, 9}, 4383), key(4), signer().public_key(), 5, {}, IpAddr::v4({192, 168, 0, 9})};
  // Signs once the fields are filled in and before the record is copied into the messages and the
  // pong section below, so each copy carries the signature.
  sign_peer_record(peer, signer());

  std::vector<Seed> out;
  const std::pair<const char*, ZemkMessage> messages[] = {
      {"zemk-1", ZemkType1{key(1), {peer}}},
      {"zemk-4", ZemkType4{key(1), key(2), 4383}},
      {"pong", Pong{head, SocketAddr::v4({1, 2, 3, 4}, 5), base::Bytes{1, 2}, {}, std::nullopt, std::nullopt}},
      {"msg", Msg{{9, signer().public_key(), {}}, key(5), key(6), key(7), 3, base::Bytes(40, 1)}},
      {"ack", Ack{{9, signer().public_key(), {}}, key(5), 8, key(6)}},
      {"pb-resp", PbResp{head, {peer, peer}}},
      {"reflect-resp", ReflectResp{head, SocketAddr::v6({0x20, 1, 0xd, 0xb8}, 7)}},
  };
  for (const auto& [name, m] : messages) out.push_back({std::string("message-") + name, tagged(0, to_qxd_bytes(m))});
  out.push_back({"punch-ack", tagged(1, to_qxd_bytes(PunchAck{head, SocketAddr::v4({8, 8, 8, 8}, 53)}))});

  qxd::QxdBuilder b;
  b.provenance_hash = key(0xAB);
  qxd::QxdSection disc("pt_disc");
  disc.add_value("port", QxdType::u(4383));
  disc.add_value("ke", QxdType::bytes(Kind::ke, base::Bytes(32, 0x44)));
  b.add_section(disc);
  out.push_back({"beacon", tagged(2, *b.build())});

  // This section must come first in its document, because records() looks at no other. Its peer
  // field exercises the address record check, and sync and lhead give the row reader hashes with
  // times.
  qxd::QxdSection pong("pong");
  pong.add_field("peer", peer_record_fields(peer).values);
  pong.add_field("sync", {QxdType::bytes(Kind::hb, base::Bytes(32, 1)), QxdType::e(qxd::OrvenTime::e6(3))});
  pong.add_field("lhead", {QxdType::bytes(Kind::hb, base::Bytes(32, 1)), QxdType::bytes(Kind::hb, base::Bytes(32, 2)),
                           QxdType::e(qxd::OrvenTime::e6(4))});
  qxd::QxdBuilder rb;
  rb.add_section(pong);
  out.push_back({"records", tagged(3, *rb.build())});

  qxd::QxdSection sec("pongsec");
  sec.add_field("sync", {QxdType::bytes(Kind::hb, base::Bytes(32, 1)), QxdType::e(qxd::OrvenTime::e6(3))});
  sec.add_value("name", QxdType::x("Ann"));
  sec.add_value("brd", QxdType::u(4));
  const std::array<std::uint8_t, primitives::kSealNonceSize> nonce{};
  // The section is sealed as bare section bytes, without a document header, and the fixed nonce
  // keeps the seed identical between runs.
  out.push_back({"pongsec", tagged(4, *yelb::seal_with_nonce(qxd::encode_section_bytes(sec), kPongKey, nonce))});

  // Builds the frame from its name and fields, then signs it with the same key pair it was built
  // for.
  auto signed_frame = [&](std::string_view name, std::vector<std::pair<std::string, QxdType>> fields) {
    return *signed_as(unsigned_frame(signer(), name, std::move(fields)), signer());
  };
  const QxdType tok = QxdType::bytes(Kind::hg, base::Bytes(32, 7));
  const QxdType hash = QxdType::bytes(Kind::hb, base::Bytes(32, 8));
  const QxdType data = qxd::byte_string_value(base::Bytes(20, 9));
  // Tag 5 is the first entry of the frame parser list; the tags 14, 19, 22 and 23 below stand for
  // entries 9, 14, 17 and 18, counted from zero.
  out.push_back({"hist-req", tagged(5, signed_frame("hist_req", {{"tok", tok}, {"before", QxdType::e(qxd::OrvenTime::e6(1))},
                                                                 {"limit", QxdType::u(5)}, {"rid", hash}}))});
  out.push_back({"depart-req", tagged(14, signed_frame("depart_req", {{"t", QxdType::e(qxd::OrvenTime::e6(1))},
                                                                      {"cs", QxdType::bytes(Kind::ge, base::Bytes(64, 1))},
                                                                      {"it", QxdType::u(1)}}))});
  out.push_back({"attach-chunk", tagged(19, signed_frame("attach_chunk", {{"tok", tok}, {"hash", hash},
                                                                          {"idx", QxdType::u(3)}, {"data", data}}))});
  out.push_back({"pigeon-chunk", tagged(22, signed_frame("pigeon_chunk", {{"tok", tok}, {"hash", hash}, {"idx", QxdType::u(3)},
                                                                          {"data", data}, {"sz", QxdType::u(100)},
                                                                          {"snm", QxdType::bytes(Kind::hR, base::Bytes{'f'})}}))});
  out.push_back({"pigeon-want", tagged(23, signed_frame("pigeon_want", {{"tok", tok}, {"hash", hash}, {"want", QxdType::u(2)}}))});
  return out;
}

}  // namespace fuzz
