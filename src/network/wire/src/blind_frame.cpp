#include "qorvat/network/wire/blind_frame.hpp"

#include <array>
#include <utility>

#include "qorvat/network/wire/frame_fields.hpp"
#include "qxd/byte_string.hpp"

namespace qorvat::network::wire {

namespace {

constexpr std::array<std::pair<BlindKind, std::string_view>, 4> kNames{{
    {BlindKind::BlindPut, "blind_put"},
    {BlindKind::BlindAck, "blind_ack"},
    {BlindKind::BlindGet, "blind_get"},
    {BlindKind::BlindSrv, "blind_srv"},
}};

constexpr bool kOptional = false;
constexpr FieldSpec kBlindFields[] = {
    {"tok", FieldRule::token}, {"rid", FieldRule::hash}, {"found", FieldRule::u64, kOptional},
    {"blob", FieldRule::data, kOptional}};

std::optional<BlindKind> kind_of(std::string_view name) {
  for (const auto& [kind, n] : kNames) {
    if (n == name) return kind;
  }
  return std::nullopt;
}

}  // namespace

std::string_view blind_section_name(BlindKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return kNames[0].second;
}

std::optional<BlindFrame> parse_blind_frame(base::ByteView doc) {
  auto env = open_any_envelope("blind", doc);
  if (!env) return std::nullopt;
  const auto kind = kind_of(env->section.name);
  if (!kind) return std::nullopt;
  auto fields = read_fields(env->section.name, env->section.fields, kBlindFields);
  if (!fields) return std::nullopt;
  BlindFrame out;
  out.kind = *kind;
  out.tok = std::get<Key32>((*fields)[0]);
  out.rid = std::get<Key32>((*fields)[1]);
  const auto* found = std::get_if<std::uint64_t>(&(*fields)[2]);
  out.found = !(found && *found == 0);
  if (auto* blob = std::get_if<base::Bytes>(&(*fields)[3])) out.blob = std::move(*blob);
  out.time = header_ticks(env->header);
  out.sender = env->sender;
  return out;
}

std::expected<base::Bytes, std::string> build_blind_frame(BlindKind kind, const Key32& tok, const Key32& rid,
                                                          std::optional<base::ByteView> blob,
                                                          std::optional<bool> found, const FrameSigner& signer,
                                                          base::Clock& clock) {
  qxd::FieldPairs fields;
  fields.emplace_back("tok", qxd::QxdType::bytes(qxd::Kind::hg, base::Bytes(tok.begin(), tok.end())));
  fields.emplace_back("rid", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(rid.begin(), rid.end())));
  if (found) fields.emplace_back("found", qxd::QxdType::u(*found ? 1 : 0));
  if (blob) fields.emplace_back("blob", qxd::byte_string_value(*blob));
  qxd::QxdBuilder builder(clock);
  builder.add_section_fields(blind_section_name(kind), std::move(fields));
  return build_signed_frame(builder, signer);
}

}  // namespace qorvat::network::wire
