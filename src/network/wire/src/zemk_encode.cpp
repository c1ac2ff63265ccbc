#include <type_traits>

#include "logging/log.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdSection;
using qxd::QxdType;

namespace {

QxdType bytes_value(Kind k, const Key32& b) { return QxdType::bytes(k, base::Bytes(b.begin(), b.end())); }
QxdType addr_value(const SocketAddr& a) { return QxdType::bytes(Kind::hb, encode_socket_addr(a)); }

void add_records(QxdSection& s, std::string_view name, const std::vector<PeerRecord>& records) {
  for (const auto& r : records) s.add_field(name, peer_record_fields(r).values);
}

// The header of a signed message: its time, the preset provenance slot, key and signature.
qxd::QxdBuilder signed_builder(std::int64_t timestamp, const Key32& provenance, const Key32& signer,
                               const Sig64& signature) {
  qxd::QxdBuilder b;
  b.with_creation_time(QxdType::e(qxd::OrvenTime::e6(timestamp)));
  b.with_provenance_hash(provenance);
  b.with_signature(signer, signature);
  return b;
}

qxd::QxdBuilder signed_builder(const SignedHead& h) {
  return signed_builder(h.timestamp, h.provenance, h.signer, h.signature);
}

QxdSection zemk_section(std::uint8_t type) {
  QxdSection s("zemk");
  s.add_value("msg_type", QxdType::u(type));
  return s;
}

struct Encoded {
  qxd::QxdBuilder builder;
  QxdSection section;
};

Encoded encode(const ZemkMessage& m, base::Clock& clock) {
  return std::visit(
      [&](const auto& v) -> Encoded {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ZemkType0>) {
          QxdSection s = zemk_section(0);
          s.add_value("device_pubkey", bytes_value(Kind::ke, v.device_key));
          return {qxd::QxdBuilder(clock), std::move(s)};
        } else if constexpr (std::is_same_v<T, ZemkType1>) {
          QxdSection s = zemk_section(1);
          s.add_value("device_pubkey", bytes_value(Kind::ke, v.device_key));
          add_records(s, "peer", v.peers);
          return {qxd::QxdBuilder(clock), std::move(s)};
        } else if constexpr (std::is_same_v<T, ZemkType2> || std::is_same_v<T, ZemkType5>) {
          QxdSection s = zemk_section(std::is_same_v<T, ZemkType2> ? 2 : 5);
          s.add_value("handle_proof", bytes_value(Kind::hP, v.handle_proof));
          s.add_value("requester_pubkey", bytes_value(Kind::ke, v.requester));
          return {qxd::QxdBuilder(clock), std::move(s)};
        } else if constexpr (std::is_same_v<T, ZemkType3> || std::is_same_v<T, ZemkType6>) {
          QxdSection s = zemk_section(std::is_same_v<T, ZemkType3> ? 3 : 6);
          add_records(s, "device", v.devices);
          return {qxd::QxdBuilder(clock), std::move(s)};
        } else if constexpr (std::is_same_v<T, ZemkType4>) {
          QxdSection s = zemk_section(4);
          s.add_value("handle_proof", bytes_value(Kind::hP, v.handle_proof));
          s.add_value("device_pubkey", bytes_value(Kind::ke, v.device_key));
          s.add_value("port", QxdType::u(v.port));
          return {qxd::QxdBuilder(clock), std::move(s)};
        } else if constexpr (std::is_same_v<T, Ping>) {
          return {signed_builder(v.head), QxdSection("ping")};
        } else if constexpr (std::is_same_v<T, Pong>) {
          QxdSection s("pong");
          if (v.observed) s.add_value("obs", addr_value(*v.observed));
          if (v.enc) s.add_value("enc", qxd::byte_string_value(*v.enc));
          return {signed_builder(v.head), std::move(s)};
        } else if constexpr (std::is_same_v<T, Msg>) {
          QxdSection s("msg");
          s.add_value("tok", bytes_value(Kind::hg, v.tok));
          s.add_value("lane", bytes_value(Kind::hb, v.lane));
          s.add_value("prev", bytes_value(Kind::hp, v.prev));
          if (v.era) s.add_value("era", QxdType::u(*v.era));
          s.add_value("data", qxd::byte_string_value(v.data));
          const Key32 digest = chat_frame_digest(v.tok, v.lane, v.prev, v.era, v.head.timestamp, v.data);
          return {signed_builder(v.head.timestamp, digest, v.head.signer, v.head.signature), std::move(s)};
        } else if constexpr (std::is_same_v<T, Ack>) {
          QxdSection s("ack");
          s.add_value("tok", bytes_value(Kind::hg, v.tok));
          s.add_value("time", QxdType::e(qxd::OrvenTime::e6(v.time)));
          s.add_value("hash", bytes_value(Kind::hb, v.hash));
          const Key32 digest = ack_digest(v.tok, v.time, v.hash);
          return {signed_builder(v.head.timestamp, digest, v.head.signer, v.head.signature), std::move(s)};
        } else if constexpr (std::is_same_v<T, PbReq>) {
          return {signed_builder(v.head), QxdSection("pb_req")};
        } else if constexpr (std::is_same_v<T, PbResp>) {
          QxdSection s("pb_resp");
          add_records(s, "peer", v.peers);
          return {signed_builder(v.head), std::move(s)};
        } else if constexpr (std::is_same_v<T, AvReq>) {
          return {signed_builder(v.head), QxdSection("av_req")};
        } else if constexpr (std::is_same_v<T, AvResp>) {
          QxdSection s("av_resp");
          s.add_value("data", qxd::byte_string_value(v.data));
          return {signed_builder(v.head), std::move(s)};
        } else if constexpr (std::is_same_v<T, Reflect>) {
          return {signed_builder(v.head), QxdSection("reflect")};
        } else if constexpr (std::is_same_v<T, ReflectResp>) {
          QxdSection s("reflect_resp");
          s.add_value("obs", addr_value(v.observed));
          return {signed_builder(v.head), std::move(s)};
        } else if constexpr (std::is_same_v<T, Punch>) {
          return {signed_builder(v.head), QxdSection("punch")};
        } else {
          static_assert(std::is_same_v<T, PunchAck>);
          QxdSection s("punch_ack");
          s.add_value("obs", addr_value(v.observed));
          return {signed_builder(v.head), std::move(s)};
        }
      },
      m);
}

std::expected<base::Bytes, std::string> build(Encoded e) {
  e.builder.add_section(std::move(e.section));
  return e.builder.build();
}

}  // namespace

std::expected<base::Bytes, std::string> encode_punch_message(const std::variant<Punch, PunchAck>& m) {
  return std::visit([](const auto& v) { return build(encode(ZemkMessage(v), base::system_clock())); }, m);
}

base::Bytes to_qxd_bytes(const ZemkMessage& m, base::Clock& clock) {
  std::expected<base::Bytes, std::string> doc;
  if (const auto* p = std::get_if<Punch>(&m)) doc = encode_punch_message(*p);
  else if (const auto* a = std::get_if<PunchAck>(&m)) doc = encode_punch_message(*a);
  else doc = build(encode(m, clock));
  if (!doc) {
    logging::log_record(logging::Level::info, "ZEMK: Failed to build QXD message: {}",
                        {logging::LogValue::of_text(doc.error())});
    return {};
  }
  return std::move(*doc);
}

}  // namespace qorvat::network::wire
