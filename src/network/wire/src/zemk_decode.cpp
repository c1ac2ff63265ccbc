#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::wire {

namespace {

template <class T>
using Result = std::expected<T, WireError>;

#define WIRE_TRY(var, expr)                                  \
  auto var = (expr);                                         \
  if (!var) return std::unexpected(std::move(var.error()))

struct Parsed {
  qxd::QxdHeader header;
  qxd::QxdSection section;
};

// Size, magic, header and first section, with the texts of `lower` or capitalised case.
Result<Parsed> parse_document(base::ByteView bytes, bool lower) {
  if (bytes.size() > kMaxFrameBytes) {
    return std::unexpected(WireError{WireErrorKind::oversized, base::format("Message of {} bytes is too large", bytes.size())});
  }
  if (bytes.size() < 4 || std::memcmp(bytes.data(), qxd::qxd_magic, 4) != 0) {
    return std::unexpected(malformed(lower ? "not a QXD file (invalid magic)" : "Not a QXD file (invalid magic)"));
  }
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) {
    return std::unexpected(malformed(base::format(lower ? "failed to parse QXD header: {}" : "Failed to parse QXD header: {}",
                                                  header.error())));
  }
  auto section = qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
  if (!section) {
    return std::unexpected(
        malformed(base::format(lower ? "failed to parse section: {}" : "Failed to parse section: {}", section.error())));
  }
  return Parsed{std::move(*header), std::move(*section)};
}

Result<ChatHead> chat_head(const qxd::QxdHeader& h) {
  ChatHead out;
  WIRE_TRY(t, HeaderChecks::timestamp(h));
  WIRE_TRY(k, HeaderChecks::signer(h));
  WIRE_TRY(s, HeaderChecks::signature(h));
  out.timestamp = *t;
  out.signer = *k;
  out.signature = *s;
  return out;
}

Result<SignedHead> signed_head(const qxd::QxdHeader& h) {
  WIRE_TRY(r, read_signed_header(h));
  return SignedHead{r->timestamp, r->signer, r->provenance, r->signature};
}

void lower_first(std::string& s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
}

Result<ZemkMessage> decode_zemk(const qxd::QxdSection& s, const Gathered& g) {
  const qxd::QxdType* type_value = first_pair(g, "msg_type");
  if (!type_value) return std::unexpected(malformed("Missing msg_type"));
  auto type = type_value->as_u8();
  if (!type) return std::unexpected(malformed(base::format("Invalid msg_type: {}", type.error().display())));
  switch (*type) {
    case 0: {
      WIRE_TRY(key, read_pubkey_field(g, "device_pubkey"));
      return ZemkType0{*key};
    }
    case 1: {
      WIRE_TRY(key, read_pubkey_field(g, "device_pubkey"));
      return ZemkType1{*key, peer_records_named(s.fields, "peer")};
    }
    case 2:
    case 5: {
      WIRE_TRY(proof, read_hash_field(g, "handle_proof"));
      WIRE_TRY(requester, read_pubkey_field(g, "requester_pubkey"));
      if (*type == 2) return ZemkType2{*proof, *requester};
      return ZemkType5{*proof, *requester};
    }
    case 3: return ZemkType3{peer_records_named(s.fields, "device")};
    case 6: return ZemkType6{peer_records_named(s.fields, "device")};
    case 4: {
      WIRE_TRY(proof, read_hash_field(g, "handle_proof"));
      WIRE_TRY(key, read_pubkey_field(g, "device_pubkey"));
      const qxd::QxdType* port_value = first_pair(g, "port");
      if (!port_value) return std::unexpected(malformed("Missing port"));
      auto port = port_value->as_u16();
      if (!port) return std::unexpected(malformed(base::format("Invalid port: {}", port.error().display())));
      return ZemkType4{*proof, *key, *port};
    }
    default: return std::unexpected(malformed(base::format("Unknown message type: {}", *type)));
  }
}

Result<ZemkMessage> decode_signed(const Parsed& p, const Gathered& g) {
  const std::string& name = p.section.name;
  if (name == "msg" || name == "ack") {
    WIRE_TRY(head, chat_head(p.header));
    WIRE_TRY(tok, read_token_field(g, "tok"));
    if (name == "msg") {
      WIRE_TRY(lane, read_lane_field(g));
      WIRE_TRY(prev, read_prev_field(g));
      WIRE_TRY(data, read_data_field(g));
      return Msg{*head, *tok, *lane, *prev, read_era_field(g), std::move(*data)};
    }
    WIRE_TRY(time, read_time_field(g));
    WIRE_TRY(hash, read_hash_field(g, "hash"));
    return Ack{*head, *tok, *time, *hash};
  }
  WIRE_TRY(head, signed_head(p.header));
  if (name == "ping") return Ping{*head};
  if (name == "pb_req") return PbReq{*head};
  if (name == "av_req") return AvReq{*head};
  if (name == "reflect") return Reflect{*head};
  if (name == "pong") {
    WIRE_TRY(rows, read_sync_rows(p.section.fields));
    return Pong{*head, read_obs_field(g), read_enc_field(g), std::move(*rows), read_name_field(g), read_apin_field(g)};
  }
  if (name == "pb_resp") return PbResp{*head, peer_records_named(p.section.fields, "peer")};
  if (name == "av_resp") {
    WIRE_TRY(data, read_data_field(g));
    return AvResp{*head, std::move(*data)};
  }
  // reflect_resp
  auto obs = read_obs_field(g);
  if (!obs) return std::unexpected(malformed("reflect_resp missing observed_addr"));
  return ReflectResp{*head, *obs};
}

}  // namespace

std::expected<PunchResult, WireError> parse_punch_message(base::ByteView bytes) {
  WIRE_TRY(p, parse_document(bytes, true));
  const std::string& name = p->section.name;
  if (name != "punch" && name != "punch_ack") return NotAPunch{};
  auto head = signed_head(p->header);
  if (!head) {
    lower_first(head.error().text);
    return std::unexpected(malformed(std::move(head.error().text)));
  }
  if (name == "punch") return Punch{*head};
  const qxd::QxdType* obs = first_value(p->section.fields, "obs");
  const base::Bytes* form = bytes_of_kinds(obs, {qxd::Kind::hb});
  auto addr = form ? decode_socket_addr(*form) : std::nullopt;
  if (!addr) return std::unexpected(malformed("punch_ack missing observed_addr"));
  return PunchAck{*head, *addr};
}

std::expected<ZemkMessage, WireError> from_qxd_bytes(base::ByteView bytes) {
  if (bytes.size() <= 3) return std::unexpected(malformed("Message too short"));
  WIRE_TRY(p, parse_document(bytes, false));
  const std::string& name = p->section.name;
  const Gathered g = gather_fields(p->section.fields);
  if (name == "zemk") return decode_zemk(p->section, g);
  if (name == "punch" || name == "punch_ack") {
    WIRE_TRY(punch, parse_punch_message(bytes));
    if (auto* v = std::get_if<Punch>(&*punch)) return *v;
    if (auto* v = std::get_if<PunchAck>(&*punch)) return *v;
    return std::unexpected(malformed(base::format("{} did not decode as a punch message", name)));
  }
  static constexpr std::string_view kSigned[] = {"msg", "ack", "ping", "pb_req", "av_req", "reflect",
                                                 "pong", "pb_resp", "av_resp", "reflect_resp"};
  if (std::find(std::begin(kSigned), std::end(kSigned), name) != std::end(kSigned)) return decode_signed(*p, g);
  if (name.size() >= 7 && name.starts_with("clutch_")) {
    return std::unexpected(WireError{
        WireErrorKind::wrong_section,
        base::format("{} is parsed by its dedicated parser, not ZemkMessage::from_qxd_bytes (recv-dispatch mis-route)",
                     name)});
  }
  return std::unexpected(WireError{
      WireErrorKind::wrong_section,
      base::format("Expected 'zemk', 'ping'/'pong', 'clutch_*', 'msg', 'ack', 'pb_*', or 'av_*' section, got '{}'", name)});
}

}  // namespace qorvat::network::wire
