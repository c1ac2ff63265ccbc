#pragma once
// Frames for the wire tests: signed as senders sign them, and the forms an
// attacker could send instead (no signature, a zero signature, another key's).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::wire::testing {

using base::testing::filled;
using qxd::Kind;
using qxd::QxdType;

inline const primitives::Ed25519KeyPair& sender_key() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(filled(0x51));
  return k;
}
inline const primitives::Ed25519KeyPair& other_key() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(filled(0x52));
  return k;
}

inline QxdType hash(Kind k, std::uint8_t fill, std::size_t n = 32) { return QxdType::bytes(k, base::Bytes(n, fill)); }
inline QxdType tok(std::uint8_t fill = 0x70) { return hash(Kind::hg, fill); }
inline QxdType hb(std::uint8_t fill, std::size_t n = 32) { return hash(Kind::hb, fill, n); }
inline QxdType bytes_value(base::Bytes b) { return qxd::byte_string_value(b); }
inline QxdType e6(std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); }
inline QxdType ke_value(const primitives::Ed25519KeyPair& k) {
  return QxdType::bytes(Kind::ke, base::Bytes(k.public_key().begin(), k.public_key().end()));
}

using Fields = std::vector<std::pair<std::string, std::vector<QxdType>>>;

inline qxd::QxdSection section(std::string_view name, const Fields& fields) {
  qxd::QxdSection s{std::string(name)};
  for (const auto& [key, values] : fields) s.add_field(key, values);
  return s;
}

inline base::Bytes built(qxd::QxdBuilder& b) {
  auto doc = b.build();
  if (!doc) base::fatal(doc.error());
  return std::move(*doc);
}

// Signed by `key` over a header that names `named` as the signer.
inline base::Bytes signed_doc(qxd::QxdSection s, const primitives::Ed25519KeyPair& named,
                              const primitives::Ed25519KeyPair& key,
                              std::optional<QxdType> creation_time = e6(1'000'000)) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(std::move(creation_time));
  b.with_eggs(ke_value(named), qxd::egg_slots_for_mask(1));
  b.add_section(std::move(s));
  auto doc = qxd::sign_document_with_keys(built(b), key);
  if (!doc) base::fatal(doc.error());
  return std::move(*doc);
}

// The wall time at which the frames here are written (the first ticks of the
// Orven epoch): a receiver's clock set to it finds them fresh.
inline std::chrono::system_clock::time_point frames_written_at() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(-qxd::OrvenTime::epoch_before_unix_seconds));
}

inline base::Bytes signed_frame(std::string_view name, const Fields& fields,
                                std::optional<QxdType> creation_time = e6(1'000'000)) {
  return signed_doc(section(name, fields), sender_key(), sender_key(), std::move(creation_time));
}

// The ceremony's closing frame as the sender writes it: its provenance slot
// holds the value the sender supplies, the signature covers the whole document.
inline base::Bytes clutch_complete_doc(const primitives::Ed25519KeyPair& key, QxdType tok_value, QxdType proof,
                                       const Key32& provenance, std::string_view name = "clutch_complete") {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(e6(1'000'000));
  b.with_provenance_hash(provenance);
  b.with_eggs(ke_value(key), qxd::egg_slots_for_mask(1));
  b.add_section(section(name, {{"tok", {std::move(tok_value)}}, {"eggs_proof", {std::move(proof)}}}));
  auto doc = qxd::sign_document_with_keys(built(b), key);
  if (!doc) base::fatal(doc.error());
  return std::move(*doc);
}

// A datagram message as senders write it: header time, digest, key and a
// signature written verbatim (the decoder verifies nothing).
inline base::Bytes message_doc(std::string_view name, const Fields& fields,
                               std::optional<QxdType> creation_time = e6(1'000'000)) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(std::move(creation_time));
  const Key32 digest = filled(0x0D);
  const Sig64 signature{1, 2, 3};
  b.with_provenance_hash(digest);
  b.with_signature(sender_key().public_key(), signature);
  b.add_section(section(name, fields));
  return built(b);
}

// The ways a frame can come without its sender's signature.
enum class Forgery { ke_without_signature, zero_signature, other_signer, no_key };

inline base::Bytes forged_frame(std::string_view name, const Fields& fields, Forgery how) {
  qxd::QxdBuilder b;
  switch (how) {
    case Forgery::ke_without_signature:
      b.signer_pubkey = ke_value(sender_key());  // a key and no signature slot
      b.add_rolling_hash = false;
      b.add_section(section(name, fields));
      return built(b);
    case Forgery::zero_signature:
      b.with_eggs(ke_value(sender_key()), qxd::egg_slots_for_mask(1));
      b.add_section(section(name, fields));
      return built(b);
    case Forgery::other_signer: return signed_doc(section(name, fields), sender_key(), other_key());
    case Forgery::no_key: b.add_section(section(name, fields)); return built(b);
  }
  return {};
}

// The first section of a document, and the names of its fields in order.
inline qxd::QxdSection first_section(base::ByteView doc) {
  auto header = qxd::QxdHeader::parse(doc);
  if (!header) base::fatal(header.error());
  auto s = qxd::QxdSection::parse_at(header->toc, doc, header->header_length);
  if (!s) base::fatal(s.error());
  return std::move(*s);
}
inline std::vector<std::string> field_names(const qxd::QxdSection& s) {
  std::vector<std::string> out;
  for (const auto& f : s.fields) out.push_back(f.name);
  return out;
}

// A wanted text that ends in ": " fixes only how the text starts.
inline void expect_text(const std::string& got, std::string_view want) {
  if (want.ends_with(": ")) {
    EXPECT_TRUE(got.starts_with(want)) << got;
  } else {
    EXPECT_EQ(got, want);
  }
}

// A chat frame for `tok`, signed as senders sign it.
inline base::Bytes signed_chat_frame(const primitives::Ed25519KeyPair& key, const Key32& tok, std::int64_t time,
                                     base::Bytes data = {1, 2, 3}) {
  Msg m;
  m.head.timestamp = time;
  m.head.signer = key.public_key();
  m.tok = tok;
  m.lane = base::testing::filled(0x11);
  m.prev = base::testing::filled(0x12);
  m.era = 3;
  m.data = std::move(data);
  m.head.signature = key.sign(chat_frame_digest(m.tok, m.lane, m.prev, m.era, m.head.timestamp, m.data));
  return to_qxd_bytes(m);
}

}  // namespace qorvat::network::wire::testing
