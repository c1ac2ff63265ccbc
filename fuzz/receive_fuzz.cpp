// A device's whole receive path (the receive task, the real transfer layer, the
// handlers of peer messages) fed datagram sequences from a contact, from
// strangers, from the contact's host on another port and through the relay,
// each signed by this harness as its sender would sign it. Properties: a
// stranger's datagram is answered with no more bytes than it brought, posts at
// most a few events, and changes nothing of the contact's transfers.

#include <algorithm>
#include <memory>
#include <string>

#include "base/encoding.hpp"
#include "harness.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "src/network/status/tests/receive_path.hpp"

namespace {

using namespace qorvat::network;
using status::testing::ReceivePath;
using Key32 = std::array<std::uint8_t, 32>;

// Each identity is picked by one fill byte. The fills of own(), contact() and stranger() must stay
// different, or a stranger's datagram would be signed as the contact's and the isolation check
// would mean nothing.
const primitives::Ed25519KeyPair& key_of(std::uint8_t fill) { return status::testing::seeded_key(fill); }
const primitives::Ed25519KeyPair& own() { return key_of(0xA1); }
const primitives::Ed25519KeyPair& contact() { return key_of(0x11); }
const primitives::Ed25519KeyPair& stranger() { return key_of(0x22); }

// The contact's registered address. from_friend_host reuses this host with ports 5000 to 5255, so
// it never lands on port 4383.
const SocketAddr kFriend = SocketAddr::v4({10, 0, 0, 5}, 4383);
// Replies to a relayed datagram are counted under this all-zero address, since such a datagram has
// no direct sender address.
const SocketAddr kRelayed = SocketAddr::v4({0, 0, 0, 0}, 0);

// Deterministic, so every call gives the same 3000 bytes and they keep matching the hash in kSpec.
base::Bytes contact_payload() {
  base::Bytes b(3000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return b;
}
// 3000 bytes in packets of 1024 make three packets: two full ones and a last one of 952.
const pt::SpecInfo kSpec{primitives::blake3(contact_payload()), 3, 3000, 1024, 'c'};

// The order is part of the input format: a step's first byte modulo kSources picks the source, so
// byte 7 gives from_friend_host. A new enumerator in the middle changes what existing inputs mean;
// kSources must stay last.
enum Source : std::uint8_t { from_contact, from_stranger, from_friend_host, relay_contact, relay_stranger, kSources };
enum Kind : std::uint8_t { raw, data, spec, ctrl, knock, ping, chat, clock_step, kKinds };

// What a stranger could observe or change of the contact's transfers.
struct Snapshot {
  // Holds only transfers signed by the contact, while outbound holds every transfer whoever the
  // peer is. A stranger may therefore open an inbound transfer of its own, but may not cause or
  // alter an outbound one.
  std::vector<std::string> inbound;
  std::vector<std::string> outbound;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Everything is copied into strings inside the with() callback, so a snapshot stays comparable
// after the state moves on. Lists are compared in order, so a reordering counts as a change.
Snapshot snapshot(ReceivePath& d) {
  return d.pt->with([](pt::PtState& s) {
    Snapshot out;
    for (const auto& in : s.inbound) {
      if (in.signer != contact().public_key()) continue;
      // The buffer's hash is included because a stored packet could be overwritten without the
      // received count moving.
      out.inbound.push_back(in.sender.to_text() + (in.relayed_by ? "r" : "") + std::to_string(in.received) + "/" +
                            std::to_string(in.letter) + "/" + base::to_hex(in.buffer.blake3()));
    }
    for (const auto& t : s.outbound) {
      out.outbound.push_back(t.peer.to_text() + "/" + std::to_string(static_cast<int>(t.state)) + "/" +
                             std::to_string(t.acked) + "/" + std::to_string(t.next_index) + "/" +
                             std::to_string(t.in_flight.size()));
    }
    return out;
  });
}

// The key placed in the header must be the one that signs. A failed build or signature gives empty
// bytes, which the caller still delivers as an empty datagram.
base::Bytes signed_section(const primitives::Ed25519KeyPair& key, std::string_view name, qxd::FieldPairs fields,
                           std::int64_t time) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(time)));
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.public_key().begin(), key.public_key().end())),
              qxd::egg_slots_for_mask(1));
  b.add_section_fields(name, std::move(fields));
  auto built = b.build();
  if (!built) return {};
  return qxd::sign_document_with_keys(std::move(*built), key).value_or(base::Bytes{});
}

// Takes no key: a control document is unsigned, so only its source address tells the contact's
// from a stranger's. The first byte picks both name and hash: 0x12 has bit 0x10 set, giving the
// contact's real transfer hash, and 0x12 % 4 = 2, giving "pt_ctrl".
base::Bytes control_doc(fuzz::Input& in) {
  static constexpr std::string_view kNames[] = {"pt_ack", "pt_nak", "pt_ctrl", "pt_done"};
  qxd::QxdBuilder b;
  b.add_rolling_hash = false;
  const std::uint8_t pick = in.byte();
  Key32 hp{};
  if (pick & 0x10) {
    hp = kSpec.hash;
  } else {
    const auto bytes = in.take(32);
    std::copy(bytes.begin(), bytes.end(), hp.begin());
  }
  b.with_provenance_hash(hp);
  std::vector<qxd::QxdType> values;
  const std::uint8_t n = in.byte() % 4;
  for (std::uint8_t i = 0; i < n; ++i) values.push_back(qxd::QxdType::u(in.u32() | (in.byte() & 1 ? 0xFFFFFFFF00000000ull : 0)));
  b.header_fields.push_back(qxd::QxdField{std::string(kNames[pick % 4]), std::move(values)});
  return b.build().value_or(base::Bytes{});
}

// The datagram of one step, signed by `key` where it is signed.
base::Bytes datagram(Kind kind, fuzz::Input& in, const primitives::Ed25519KeyPair& key, ReceivePath& d) {
  // Read from the device's own clock, so signed times follow the clock_step steps.
  const std::int64_t now = qxd::OrvenTime::now(d.clock);
  switch (kind) {
    case raw: {
      const auto v = in.take(in.byte());
      return base::Bytes(v.begin(), v.end());
    }
    case data: {
      const std::uint8_t letter = static_cast<std::uint8_t>(pt::kFirstLetter + in.byte() % 26);
      // Index 3 is one past the contact's last packet, which is index 2.
      const std::uint32_t index = in.byte() % 4;
      const std::uint8_t shape = in.byte();
      const auto bytes = in.take(shape % 8 == 0 ? 1024 : shape % 32);
      const pt::DataToken known = pt::data_token(kSpec.hash);
      // A full-sized packet on the contact's stream carries the true payload, so it stores nothing
      // false there. Index 2 is excluded because its slice would end at 3072, past the 3000 bytes.
      if (letter == kSpec.sid && bytes.size() == 1024 && index < 2) {
        const auto p = contact_payload();
        return pt::build_data_packet(base::ByteView(p).subspan(index * 1024, 1024), index, letter, known);
      }
      // The contact's token, as one who saw its announcement would send, or a guess.
      pt::DataToken token = known;
      // Only the first byte is replaced, so a guess can still equal the true token. Shape 0x41
      // gives a one-byte payload (65 % 32) with a guessed token.
      if (shape & 0x40) token[0] = in.byte();
      return pt::build_data_packet(bytes, index, letter, token);
    }
    case spec: {
      pt::SpecInfo s = kSpec;
      // With bit 0 clear, the contact's exact announcement is signed by `key`, so a stranger can
      // claim the same hash and letter. Otherwise total and psize are at least 1 and count is
      // derived from them, so the numbers agree with each other.
      if (in.byte() & 1) {
        s.sid = static_cast<std::uint8_t>(pt::kFirstLetter + in.byte() % 26);
        s.total = 1 + in.u16() % 4000;
        s.psize = static_cast<std::uint16_t>(1 + in.u16() % 1024);
        s.count = pt::packet_count(s.total, s.psize);
      }
      return pt::pt_sign_spec(key, s, d.clock);
    }
    case ctrl: return control_doc(in);
    case knock: {
      Key32 tok;
      tok.fill(in.byte());
      return signed_section(key, "friend_knock",
                            {{"tok", qxd::QxdType::bytes(qxd::Kind::hg, base::Bytes(tok.begin(), tok.end()))}}, now);
    }
    case ping: {
      wire::Ping p;
      // Signed seconds, about nine hours either way: 0xFFFF becomes -1.
      const std::int64_t skew = static_cast<std::int16_t>(in.u16());
      p.head = status::signed_probe_head(key, key.public_key(), now + skew * qxd::OrvenTime::ticks_per_second);
      return wire::to_qxd_bytes(p, d.clock);
    }
    case chat: {
      wire::Msg m;
      m.head.timestamp = now;
      m.head.signer = key.public_key();
      m.tok.fill(in.byte());
      const auto v = in.take(in.byte() % 64);
      m.data = base::Bytes(v.begin(), v.end());
      // Must follow the token, timestamp and data assignments, since the signature covers them.
      m.head.signature = key.sign(wire::chat_frame_digest(m.tok, m.lane, m.prev, m.era, m.head.timestamp, m.data));
      return wire::to_qxd_bytes(m);
    }
    default: return {};
  }
}

// The device with the contact's transfer announced and one packet in, and ours
// to the contact announced and answered.
std::unique_ptr<ReceivePath> prepared() {
  auto d = std::make_unique<ReceivePath>(own(), std::vector<Key32>{contact().public_key()});
  // The announcement goes first because the data packet carries only a letter, an index and a
  // token. One packet of three leaves the transfer unfinished, so there is progress to disturb.
  d->deliver(pt::pt_sign_spec(contact(), kSpec, d->clock), kFriend);
  const auto p = contact_payload();
  d->deliver(pt::build_data_packet(base::ByteView(p).first(1024), 0, kSpec.sid, pt::data_token(kSpec.hash)), kFriend);
  const base::Bytes out(5000, 0x5A);
  d->pt->with([&](pt::PtState& s) { return pt::pt_send_or_queue(s, kFriend, std::nullopt, out, contact().public_key()); });
  // The transfer layer picks the letter, so it is read back for the acknowledgement, whose
  // kSpecIndex answers the announcement rather than a data packet.
  const std::uint8_t letter = d->pt->with([](pt::PtState& s) { return s.outbound.front().letter; });
  d->deliver(pt::build_pt_ack(pt::AckInfo{primitives::blake3(out), pt::kSpecIndex, letter}, d->clock), kFriend);
  (void)d->taken();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  fuzz::Input in(bytes, size);
  auto d = prepared();
  Snapshot before = snapshot(*d);
  // Without both transfers, the later snapshot comparisons could pass on empty lists.
  fuzz::check(before.inbound.size() == 1 && before.outbound.size() == 1, "the contact's transfers are set up");
  for (int step = 0; step < 48 && !in.empty(); ++step) {
    const auto source = static_cast<Source>(in.byte() % kSources);
    const auto kind = static_cast<Kind>(in.byte() % kKinds);
    // Moves time by 0 to 655,350 ms, about eleven minutes. `before` is kept, so a change that
    // shows up while the next stranger's datagram is handled counts against that datagram.
    if (kind == clock_step) {
      d->clock.advance(std::chrono::milliseconds(in.u16()) * 10);
      continue;
    }
    const bool friendly = source == from_contact || source == relay_contact;
    const base::Bytes dg = datagram(kind, in, friendly ? contact() : stranger(), *d);
    SocketAddr from = kFriend;
    if (source == from_stranger) from = SocketAddr::v4({10, 9, 8, in.byte()}, static_cast<std::uint16_t>(1 + in.byte()));
    if (source == from_friend_host) from = SocketAddr::v4({10, 0, 0, 5}, static_cast<std::uint16_t>(5000 + in.byte()));
    // Must come before delivery, so that the bytes counted below answer this datagram alone.
    d->socket->clear_sent();
    if (source == relay_contact || source == relay_stranger) {
      // When inject returns false the step ends with no checks.
      if (!d->inject(dg, friendly ? contact().public_key() : stranger().public_key())) continue;
      from = kRelayed;
    } else {
      d->deliver(dg, from);
    }
    const std::size_t events = d->taken().size();
    fuzz::check(events <= 2, "at most a few events per datagram", std::to_string(events));
    if (friendly) {
      // The contact may change its own transfers, so its result becomes the new baseline.
      before = snapshot(*d);
      continue;
    }
    const std::size_t answered = d->bytes_sent_to(from);
    // An empty datagram must therefore get no reply bytes at all.
    fuzz::check(answered <= dg.size(), "no stranger is answered with more than it sent",
                std::to_string(answered) + " for " + std::to_string(dg.size()));
    fuzz::check(snapshot(*d) == before, "a stranger changes nothing of the contact's transfers");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // `rest` must hold exactly the bytes the step reads, address bytes included, or the following
  // steps shift.
  auto op = [](std::uint8_t source, std::uint8_t kind, std::initializer_list<std::uint8_t> rest) {
    base::Bytes b{source, kind};
    b.insert(b.end(), rest);
    return b;
  };
  auto join = [](std::initializer_list<base::Bytes> ops) {
    base::Bytes out;
    for (const auto& o : ops) out.insert(out.end(), o.begin(), o.end());
    return out;
  };
  base::Bytes every_letter;
  for (std::uint8_t l = 0; l < 26; ++l) {
    const base::Bytes o = op(from_stranger, data, {l, 1, 3, 3, 1, 2, 3, 7, 7});
    every_letter.insert(every_letter.end(), o.begin(), o.end());
  }
  base::Bytes knocks;
  for (int i = 0; i < 12; ++i) {
    const base::Bytes o = op(from_stranger, knock, {5, 1, 1});
    knocks.insert(knocks.end(), o.begin(), o.end());
  }
  // In the relayed seed, data {4, 0, 3, 1, 2, 3} means letter offset 4, index 0, shape 3 and three
  // payload bytes; relay sources read no address bytes.
  return {
      {"stranger-data-every-stream", every_letter},
      {"stranger-abort-and-done", join({op(from_stranger, ctrl, {0x12, 1, 0, 0, 0, 3, 0, 9, 9}),
                                        op(from_friend_host, ctrl, {0x13, 1, 0, 0, 0, 0, 0, 9, 9}),
                                        op(relay_stranger, ctrl, {0x12, 1, 0, 0, 0, 3, 0})})},
      {"stranger-announce-and-data", join({op(from_stranger, spec, {0}), op(from_friend_host, data, {2, 1, 0})})},
      {"stranger-knocks", knocks},
      {"stranger-ping-and-chat", join({op(from_stranger, ping, {0, 0}), op(from_friend_host, chat, {1, 4, 1, 2, 3, 4})})},
      {"contact-finishes", join({op(from_contact, data, {2, 1, 0}), op(from_contact, clock_step, {0, 10}),
                                 op(from_stranger, data, {2, 0, 0}), op(from_contact, spec, {0})})},
      {"relayed-contact", join({op(relay_contact, spec, {1, 4, 0, 100, 0, 50}), op(relay_stranger, data, {4, 0, 3, 1, 2, 3}),
                                op(relay_contact, knock, {3})})},
  };
}

}  // namespace fuzz
