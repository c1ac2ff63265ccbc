/*
 * Builds and reads the transfer layer's wire messages. Data packets use a hand-laid binary layout,
 * while the spec and the control messages are QXD documents made through a builder. Signing and
 * verifying a spec both go through pt_spec_digest, so the two sides agree only while they feed it
 * the same fields and the same creation time. Readers report bad input through an empty optional
 * or a SpecError, and document builders return empty bytes on failure.
 */
#include "qorvat/network/pt/packets.hpp"

#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::pt {

using qxd::Kind;
using qxd::QxdType;

// Rounds up, so a short last packet counts: 2500 bytes in packets of 1000 give (2500 + 999) / 1000
// = 3. A total of 0 gives 0, and the size test keeps the division from dividing by zero.
std::uint32_t packet_count(std::uint64_t total, std::size_t size) {
  if (size == 0) return 0;
  return static_cast<std::uint32_t>((total + size - 1) / size);
}

// Writes seven bits per byte, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02. The loop tests at its end so that 0 still yields one byte. A 32-bit value
// takes at most five.
void append_leb128(base::Bytes& out, std::uint32_t value) {
  do {
    std::uint8_t b = value & 0x7F;
    value >>= 7;
    if (value != 0) b |= 0x80;
    out.push_back(b);
  } while (value != 0);
}

// Hashes the tag followed by the transfer hash and keeps the leading bytes. The result depends on
// the transfer hash alone, so both ends can derive it without exchanging it. Changing the tag
// changes every token.
DataToken data_token(const Hash32& transfer_hash) {
  static constexpr std::string_view kTag = "PT_DATA_v1";
  std::array<std::uint8_t, kTag.size() + 32> in{};
  std::copy(kTag.begin(), kTag.end(), in.begin());
  std::copy(transfer_hash.begin(), transfer_hash.end(), in.begin() + kTag.size());
  const auto h = primitives::blake3(in);
  DataToken t;
  std::copy_n(h.begin(), t.size(), t.begin());
  return t;
}

base::Bytes build_data_packet(base::ByteView payload, std::uint32_t index, std::uint8_t letter,
                              const DataToken& token) {
  base::Bytes out;
  // The 1 is for the letter and the 5 for the longest LEB128 form of a 32-bit index.
  out.reserve(1 + 5 + token.size() + payload.size());
  out.push_back(letter);
  append_leb128(out, index);
  out.insert(out.end(), token.begin(), token.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Reverses build_data_packet. The token is handed back without being compared to anything, so
// matching it to a transfer is left to the caller. A packet that ends right after its token is
// accepted with an empty payload.
std::optional<DataPacket> parse_data_packet(base::ByteView d) {
  if (d.size() < 2 || !is_stream_letter(d[0])) return std::nullopt;
  std::uint32_t index = 0;
  std::size_t pos = 1;
  for (int shift = 0;; shift += 7) {
    // The shift takes the values 0, 7, 14, 21 and 28, so an index that still continues after five
    // bytes is refused, as is one cut short by the end of the packet.
    if (pos >= d.size() || shift > 28) return std::nullopt;
    const std::uint8_t b = d[pos++];
    index |= static_cast<std::uint32_t>(b & 0x7F) << shift;  // the fifth byte's top bits fall off
    if (!(b & 0x80)) break;
  }
  // The loop never moves pos past d.size(), so this subtraction cannot wrap.
  if (d.size() - pos < kDataTokenSize) return std::nullopt;
  DataPacket p{d[0], index, {}, d.subspan(pos + kDataTokenSize)};
  std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(pos), kDataTokenSize, p.token.begin());
  return p;
}

namespace {

QxdType hash_value(Kind k, const Hash32& h) { return QxdType::bytes(k, base::Bytes(h.begin(), h.end())); }

// Builds and returns the document, or empty bytes when the builder fails.
base::Bytes built(qxd::QxdBuilder& b) {
  auto doc = b.build();
  return doc ? std::move(*doc) : base::Bytes{};
}

// A header-only control document: hp = hash, one entry `name` with `values`.
base::Bytes control_document(std::string_view name, const Hash32& hash, std::vector<QxdType> values,
                             base::Clock& clock) {
  qxd::QxdBuilder b(clock);
  b.add_rolling_hash = false;
  b.with_provenance_hash(hash);
  b.header_fields.push_back(qxd::QxdField{std::string(name), std::move(values)});
  return built(b);
}

// An unsigned integer of any width.
std::optional<std::uint64_t> unsigned_of(const QxdType& v) {
  auto n = v.try_u64();
  if (!n) return std::nullopt;
  return *n;
}

// With duplicate names the first entry wins. The pointer refers into `fields` and is valid only as
// long as they are.
const qxd::QxdField* first_field(std::span<const qxd::QxdField> fields, std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The limit is exclusive. An absent field, one without values, one that is not an unsigned integer
// and one that is too large all give the same empty result. Callers narrow the number with a cast
// and rely on the limit to make that lossless.
std::optional<std::uint64_t> field_below(std::span<const qxd::QxdField> fields, std::string_view name,
                                         std::uint64_t limit) {
  const auto* f = first_field(fields, name);
  if (!f || f->values.empty()) return std::nullopt;
  auto n = unsigned_of(f->values.front());
  if (!n || *n >= limit) return std::nullopt;
  return n;
}

std::optional<Hash32> bytes32_in(const auto& payload) {
  if (!payload || payload->size() != 32) return std::nullopt;
  Hash32 h;
  std::copy(payload->begin(), payload->end(), h.begin());
  return h;
}
std::optional<Hash32> bytes32(const QxdType& v) { return bytes32_in(v.bytes_payload()); }
std::optional<Hash32> bytes32(const qxd::ValueView& v) { return bytes32_in(v.bytes_payload()); }

}  // namespace

// The input is the 10-byte tag, then count, psize, total, hash and creation time at fixed widths
// of 4, 2, 4, 32 and 8 bytes, 60 in all. Fixed widths need no separators. Any change to the order,
// a width or the tag makes signatures over the earlier form fail.
Hash32 pt_spec_digest(const SpecInfo& spec, std::int64_t created) {
  static constexpr std::string_view kTag = "PT_SPEC_v2";
  base::Bytes in(kTag.begin(), kTag.end());
  base::put_le(in, spec.count, 4);
  base::put_le(in, spec.psize, 2);
  base::put_le(in, spec.total, 4);
  in.insert(in.end(), spec.hash.begin(), spec.hash.end());
  base::put_le(in, static_cast<std::uint64_t>(created), 8);
  return primitives::blake3(in);
}

// 0 stands for a creation time that is absent or unreadable, and pt_verify_spec refuses it.
std::int64_t spec_created(const qxd::QxdHeader& header) {
  if (!header.creation_time) return 0;
  const auto time = header.creation_time->time();
  if (!time) return 0;
  return time->e6_ticks().value_or(0);
}

base::Bytes pt_sign_spec(const primitives::Ed25519KeyPair& keys, const SpecInfo& spec, base::Clock& clock) {
  // The clock is read once, and this value goes into both the digest and the header. A second
  // reading could differ, and the verifier, which rebuilds the digest from the header's time,
  // would then refuse the document. That is why the builder starts without a creation time of its
  // own.
  const std::int64_t created = qxd::OrvenTime::now(clock);
  const Hash32 digest = pt_spec_digest(spec, created);
  const auto signature = keys.sign(digest);
  qxd::QxdSection s("pt_spec");
  s.add_value("sid", QxdType::u(spec.sid));
  s.add_value("count", QxdType::u(spec.count));
  s.add_value("psize", QxdType::u(spec.psize));
  s.add_value("total", QxdType::u(spec.total));
  s.add_value("hash", hash_value(Kind::hb, spec.hash));
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(qxd::OrvenTime::e6(created)));
  b.add_section(std::move(s));
  b.with_provenance_hash(digest);
  b.with_signature(keys.public_key(), signature);
  return built(b);
}

std::optional<SpecInfo> parse_pt_spec_fields(std::span<const qxd::QxdField> fields) {
  // Each limit matches the width of the SpecInfo member the value is cast to below, such as 256
  // for the 8-bit sid.
  auto sid = field_below(fields, "sid", 256);
  auto count = field_below(fields, "count", std::uint64_t{1} << 32);
  auto psize = field_below(fields, "psize", 65536);
  auto total = field_below(fields, "total", std::uint64_t{1} << 32);
  const auto* hash_field = first_field(fields, "hash");
  if (!sid || !count || !psize || !total || !hash_field || hash_field->values.empty()) return std::nullopt;
  const QxdType& hv = hash_field->values.front();
  // A value of another kind is refused even if it holds 32 bytes.
  if (hv.kind() != Kind::hb) return std::nullopt;
  auto hash = bytes32(hv);
  if (!hash) return std::nullopt;
  SpecInfo spec{*hash, static_cast<std::uint32_t>(*count), static_cast<std::uint32_t>(*total),
                static_cast<std::uint16_t>(*psize), static_cast<std::uint8_t>(*sid)};
  if (!spec_sizes_agree(spec)) return std::nullopt;
  return spec;
}

// The receiver reserves `total` bytes for what the sender announces: the three
// sizes must agree and stay within the cap.
bool spec_sizes_agree(const SpecInfo& spec) {
  // psize must be nonzero before the count is compared, because packet_count answers 0 for a zero
  // size.
  if (spec.psize == 0 || spec.psize > kPacketSize) return false;
  if (spec.total == 0 || spec.total > kMaxTransferBytes) return false;
  // The match is exact: 250 bytes in packets of 100 need a count of 3, and 2 or 4 is refused.
  return spec.count == packet_count(spec.total, spec.psize);
}

bool pt_verify_spec(const qxd::QxdHeader& header, const SpecInfo& spec) {
  if (!header.signer_pubkey || !header.signature) return false;
  const auto key = header.signer_pubkey->bytes_payload();
  const auto sig = header.signature->bytes_payload();
  const auto hp = header.provenance_hash.bytes_payload();
  // The lengths are settled here because the comparison below reads 32 bytes from hp without a
  // bound of its own.
  if (!key || key->size() != 32 || !sig || sig->size() != 64 || !hp || hp->size() != 32) return false;
  const std::int64_t created = spec_created(header);
  if (created == 0) return false;
  const Hash32 digest = pt_spec_digest(spec, created);
  // The header's provenance hash must equal the digest rebuilt from the fields. Comparing first
  // spares the signature check when they differ.
  if (!std::equal(digest.begin(), digest.end(), hp->begin())) return false;
  return primitives::ed25519_verify(*key, digest, *sig);
}

// Does not check the signature, so the result is only what the document claims. The signer stays
// empty when the key is absent or not 32 bytes long. The error kind tells a document of another
// sort from a malformed spec, and pt_on_document treats the two differently.
std::expected<SignedSpec, SpecError> parse_pt_spec(base::ByteView doc, const qxd::QxdHeader& header) {
  auto section = qxd::QxdSection::parse_at(header.toc, doc, header.header_length);
  if (!section || section->name != "pt_spec") {
    return std::unexpected(SpecError{SpecErrorKind::not_a_spec, "not a pt_spec document"});
  }
  SignedSpec out;
  if (header.signer_pubkey) {
    if (auto k = bytes32(*header.signer_pubkey)) out.signer = *k;
  }
  auto spec = parse_pt_spec_fields(section->fields);
  if (!spec) return std::unexpected(SpecError{SpecErrorKind::bad_fields, "missing, out-of-range or inconsistent field"});
  out.spec = *spec;
  out.created = spec_created(header);
  return out;
}

// Parsing and verification in one step. pt_on_document calls the two halves itself so that it can
// test the signer in between.
std::expected<SignedSpec, SpecError> read_pt_spec(base::ByteView doc, const qxd::QxdHeader& header) {
  auto out = parse_pt_spec(doc, header);
  if (out && !pt_verify_spec(header, out->spec)) {
    return std::unexpected(SpecError{SpecErrorKind::bad_signature, "signature does not verify over the SPEC digest"});
  }
  return out;
}

// The receiving side reads these values by position, sid first and index second, so their order is
// part of the format.
base::Bytes build_pt_ack(const AckInfo& ack, base::Clock& clock) {
  return control_document("pt_ack", ack.hash, {QxdType::u(ack.sid), QxdType::u(ack.index)}, clock);
}

base::Bytes build_pt_ack_for_bytes(base::ByteView datagram, base::Clock& clock) {
  return build_pt_ack(AckInfo{primitives::blake3(datagram), 0, 0}, clock);
}

base::Bytes build_pt_done(bool ok, const Hash32& hash, base::Clock& clock) {
  return control_document("pt_done", hash, {QxdType::u(ok ? 1 : 0)}, clock);
}

// Values that are not unsigned integers or exceed 32 bits are dropped one by one: 7, 2^32, 9 gives
// 7, 9. The result is empty only when nothing usable remains.
std::optional<std::vector<std::uint32_t>> qxd_values_to_u32s(std::span<const QxdType> values) {
  std::vector<std::uint32_t> out;
  for (const auto& v : values) {
    auto n = unsigned_of(v);
    if (n && *n <= 0xFFFFFFFFu) out.push_back(static_cast<std::uint32_t>(*n));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<ControlMessage> find_pt_control(const qxd::QxdHeader& header) {
  static constexpr std::pair<std::string_view, ControlKind> kNames[] = {
      {"pt_ack", ControlKind::ack}, {"pt_nak", ControlKind::nak}, {"pt_ctrl", ControlKind::ctrl},
      {"pt_done", ControlKind::done}};
  for (const auto& e : header.toc) {
    // A control entry has no body, so an entry with an offset or a size is passed over even if its
    // name matches.
    if (e.offset != 0 || e.size != 0) continue;
    for (const auto& [name, kind] : kNames) {
      if (e.name != name) continue;
      // The hash is empty when the provenance hash is not 32 bytes, so a caller must check that
      // before dereferencing it.
      ControlMessage m{kind, bytes32(header.provenance_hash), e.other_values.to_values()};
      return m;
    }
  }
  return std::nullopt;
}

}  // namespace qorvat::network::pt
