/*
 * Parses and builds the signed frames whose section name tells which of four blind kinds they are.
 * On the way in, read_frame_record fills the fields through kBlindTable, then the section name is
 * turned into a kind and the time and sender are taken from the frame's head. On the way out, the
 * kind picks the section name and the fields are appended by hand, so a field added to the table
 * must be added to build_blind_frame too.
 */
#include "qorvat/network/wire/blind_frame.hpp"

#include <array>
#include <utility>

#include "qorvat/network/wire/frame_record.hpp"
#include "qxd/byte_string.hpp"

namespace qorvat::network::wire {

namespace {

constexpr std::array<std::pair<BlindKind, std::string_view>, 4> kNames{{
    {BlindKind::BlindPut, "blind_put"},
    {BlindKind::BlindAck, "blind_ack"},
    {BlindKind::BlindGet, "blind_get"},
    {BlindKind::BlindSrv, "blind_srv"},
}};

using namespace frame_codecs;

// "found" is true unless it reads as the number 0.
constexpr qxd::FieldRule<BlindFrame> kBlindFields[] = {
    frame_rule<&BlindFrame::tok, Token>("tok"), frame_rule<&BlindFrame::rid, Hash>("rid"),
    frame_rule<&BlindFrame::found, Flag>("found", kOptionalField),
    frame_rule<&BlindFrame::blob, Data>("blob", kOptionalField)};
constexpr qxd::RecordTable<BlindFrame> kBlindTable{kBlindFields};

std::optional<BlindKind> kind_of(std::string_view name) {
  for (const auto& [kind, n] : kNames) {
    if (n == name) return kind;
  }
  return std::nullopt;
}

}  // namespace

// The inverse of kind_of. A value outside the table gets the first row's name, "blind_put", so the
// result is never empty.
std::string_view blind_section_name(BlindKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return kNames[0].second;
}

std::optional<BlindFrame> parse_blind_frame(base::ByteView doc) {
  BlindFrame out;
  auto head = read_frame_record("blind", std::nullopt, kBlindTable, doc, out);
  if (!head) return std::nullopt;
  // The section name isn't fixed beforehand, so it's matched here, and a name outside kNames
  // rejects the frame although its fields were read.
  const auto kind = kind_of(head->section);
  if (!kind) return std::nullopt;
  out.kind = *kind;
  // A header without a creation time gives 0 here and doesn't fail the parse.
  out.time = header_ticks(head->header);
  out.sender = head->sender;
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
