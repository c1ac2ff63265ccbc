#include "qorvat/network/wire/lan_discovery.hpp"

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::wire {

std::optional<LanDiscovery> parse_lan_discovery(base::ByteView bytes, const SocketAddr& source, const Key32& own_key,
                                                LocalIp& local) {
  if (bytes.size() > kMaxFrameBytes) return std::nullopt;
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return std::nullopt;
  auto provenance = qxd::bytes32_of(header->provenance_hash, qxd::Kind::hp);
  if (!provenance) return std::nullopt;
  auto section = qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
  if (!section || section->name != "pt_disc") return std::nullopt;
  const Gathered g = gather_fields(section->fields);
  const qxd::QxdType* port_value = first_pair(g, "port");
  const auto port = port_value ? port_value->as_u64() : std::nullopt;
  if (!port || *port > 0xFFFF) return std::nullopt;
  const qxd::QxdType* key_value = first_pair(g, "ke");
  const auto key = key_value ? qxd::bytes32_of(*key_value, qxd::Kind::ke) : std::nullopt;
  if (key && *key == Key32{}) return std::nullopt;

  const bool source_v6 = source.is_v6();
  std::optional<Ipv4Octets> ip = source_v6 ? source.ip.mapped_v4() : source.ip.v4_octets();
  if (key && *key == own_key) {
    if (source_v6 || unusable_own_ipv4(*ip)) return std::nullopt;
    return OurLanAddrObserved{*ip};
  }
  if (!ip) return std::nullopt;
  if (!key && local.local_ip() == ip) return std::nullopt;

  logging::log_record(logging::Level::info, "LAN: Received discovery from {} (handle_proof: {}..., port: {})",
                      {logging::LogValue::of_addr(source.to_log()),
                       logging::LogValue::of_text(base::to_hex(base::ByteView(provenance->data(), 4))),
                       logging::LogValue::of_unsigned(*port)});
  LanPeerDiscovered out{*provenance, *ip, static_cast<std::uint16_t>(*port), key.has_value(), key.value_or(Key32{})};
  return out;
}

}  // namespace qorvat::network::wire
