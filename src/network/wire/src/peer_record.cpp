#include "qorvat/network/wire/peer_record.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdType;

namespace {

constexpr std::string_view kSigningTag = "NPAKQQ_WAHT_HPLMUG_b9";

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> exact(const QxdType& v, Kind kind) {
  const base::Bytes* b = bytes_of_kinds(&v, {kind});
  if (!b || b->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

std::optional<IpAddr> ip_of(base::ByteView b) {
  if (b.size() == 4) return IpAddr::v4({b[0], b[1], b[2], b[3]});
  if (b.size() != 16) return std::nullopt;
  Ipv6Octets a;
  std::copy(b.begin(), b.end(), a.begin());
  return IpAddr::v6(a);
}

using base::put_le;

void put_text(base::Bytes& out, const std::string& text) {
  put_le(out, text.size(), 4);
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

qxd::QxdField peer_record_fields(const PeerRecord& r) {
  std::vector<QxdType> values;
  values.reserve(7);
  values.push_back(QxdType::bytes(Kind::hP, base::Bytes(r.handle_proof.begin(), r.handle_proof.end())));
  values.push_back(QxdType::bytes(Kind::ke, base::Bytes(r.device_key.begin(), r.device_key.end())));
  values.push_back(qxd::byte_string_value(r.addr.ip.bytes()));
  values.push_back(QxdType::u4(r.addr.port));
  values.push_back(QxdType::e(qxd::OrvenTime::e6(r.last_seen)));
  values.push_back(qxd::byte_string_value(r.lan ? r.lan->bytes() : base::ByteView{}));
  values.push_back(QxdType::bytes(Kind::ge, base::Bytes(r.signature.begin(), r.signature.end())));
  return qxd::QxdField{"peer", std::move(values)};
}

std::expected<PeerRecord, WireError> decode_peer_record(std::span<const QxdType> values) {
  if (values.size() < 5) return std::unexpected(malformed(base::format("Peer field needs 5 values, got {}", values.size())));
  PeerRecord r;
  auto proof = exact<32>(values[0], Kind::hP);
  if (!proof) return std::unexpected(malformed("Invalid handle_proof type or length"));
  r.handle_proof = *proof;
  auto key = exact<32>(values[1], Kind::ke);
  if (!key) return std::unexpected(malformed("Invalid device_pubkey type or length"));
  r.device_key = *key;
  const auto* ip_bytes = qxd::byte_string_of(values[2]);
  if (!ip_bytes) return std::unexpected(malformed("Invalid ip type"));
  auto ip = ip_of(*ip_bytes);
  if (!ip) return std::unexpected(malformed(base::format("Invalid IP length: {}", ip_bytes->size())));
  auto port = values[3].as_u16();
  if (!port) return std::unexpected(malformed(base::format("Invalid port: {}", port.error().display())));
  r.addr = SocketAddr{*ip, *port, 0, 0};
  const qxd::OrvenTime* seen = values[4].kind() == Kind::e ? values[4].get_if<qxd::OrvenTime>() : nullptr;
  if (!seen || seen->backing() != qxd::OrvenTime::Backing::e6) {
    return std::unexpected(malformed("Expected Orven Time i64 oscillations for timestamp"));
  }
  r.last_seen = seen->as_e6();
  if (values.size() > 5)
    if (const auto* lan = qxd::byte_string_of(values[5])) r.lan = ip_of(*lan);
  if (values.size() > 6)
    if (auto sig = exact<64>(values[6], Kind::ge)) r.signature = *sig;
  return r;
}

std::vector<PeerRecord> peer_records_named(std::span<const qxd::QxdField> fields, std::string_view name) {
  std::vector<PeerRecord> out;
  for (const auto& f : fields)
    if (f.name == name)
      if (auto r = decode_peer_record(f.values)) out.push_back(std::move(*r));
  return out;
}

base::Bytes peer_record_signing_bytes(const PeerRecord& r) {
  base::Bytes out;
  out.reserve(kSigningTag.size() + r.handle_proof.size() + r.device_key.size());
  out.insert(out.end(), kSigningTag.begin(), kSigningTag.end());
  out.insert(out.end(), r.handle_proof.begin(), r.handle_proof.end());
  out.insert(out.end(), r.device_key.begin(), r.device_key.end());
  put_text(out, r.addr.to_text());
  put_text(out, r.lan ? r.lan->to_text() : std::string());
  put_le(out, static_cast<std::uint64_t>(r.last_seen), 8);
  return out;
}

void sign_peer_record(PeerRecord& r, const primitives::Ed25519KeyPair& device) {
  r.signature = device.sign(peer_record_signing_bytes(r));
}

bool verify_peer_record(const PeerRecord& r) {
  return primitives::ed25519_verify(r.device_key, peer_record_signing_bytes(r), r.signature);
}

}  // namespace qorvat::network::wire
