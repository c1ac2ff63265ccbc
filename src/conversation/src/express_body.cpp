/*
 * Encodes and decodes the "wexp" document, which carries one call signal with its time, an
 * optional 32-byte lane key and a beam flag. Both directions share one section schema, and the
 * signal travels through the common control-field codec. Builder and parser each refuse a control
 * value that is not a call signal, so a parsed body has a signal that call_signal_kind accepts.
 */
#include "qorvat/conversation/express_body.hpp"

#include <algorithm>
#include <array>

#include "qorvat/conversation/message_package.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"

namespace qorvat::conversation {
namespace {

using qxd::Kind;
using qxd::QxdType;

constexpr std::string_view kSection = "wexp";

// Built on the first call and shared afterwards; C++ makes the initialisation of a local static
// thread-safe.
const qxd::SectionSchema& wexp_schema() {
  static const qxd::SectionSchema schema = build_wexp_section();
  return schema;
}

std::optional<std::int64_t> integer_time(const QxdType* v) {
  if (v == nullptr || v->kind() != Kind::e) return std::nullopt;
  const auto* time = v->get_if<qxd::OrvenTime>();
  return time != nullptr ? time->integer_ticks() : std::nullopt;
}

// Accepts a value of any hash kind, though the builder writes hR, but insists on exactly 32 bytes.
std::optional<Id32> hash32(const QxdType* v) {
  static const qxd::TypeConstraint any_hash(qxd::TypeConstraint::Code::AnyHash);
  if (v == nullptr || !any_hash.accepts(*v)) return std::nullopt;
  const base::Bytes* b = v->bytes_payload();
  if (b == nullptr || b->size() != 32) return std::nullopt;
  Id32 out{};
  std::ranges::copy(*b, out.begin());
  return out;
}

}  // namespace

std::string_view call_signal_name(CallSignalKind kind) {
  // Indexed by the enum value without a range check, so the order must follow CallSignalKind.
  // Kinds obtained from call_signal_kind are already below kCallSignalKinds.
  static constexpr std::array<std::string_view, kCallSignalKinds> names{"offer",  "answer", "decline", "busy",
                                                                         "hangup", "taken",  "anchor"};
  return names[static_cast<std::size_t>(kind)];
}

std::optional<CallSignalKind> call_signal_kind(const ControlValue& control) {
  if (control.tag != kCallSignalTag || control.sub_kind >= kCallSignalKinds) return std::nullopt;
  return static_cast<CallSignalKind>(control.sub_kind);
}

qxd::SectionSchema build_wexp_section() {
  qxd::SectionSchema s{std::string(kSection), {}, std::nullopt};
  // The three own fields admit any type in the schema; integer_time and hash32 check the types of
  // ts and lk on reading.
  s.fields.push_back({"ts", qxd::TypeConstraint::Code::Any});
  s.fields.push_back({"lk", qxd::TypeConstraint::Code::Any});
  s.fields.push_back({"bm", qxd::TypeConstraint::Code::Any});
  control_fields_schema(s);
  return s;
}

std::expected<base::Bytes, std::string> build_express_body(const ExpressBody& body) {
  const std::optional<CallSignalKind> kind = call_signal_kind(body.signal);
  if (!kind) return std::unexpected(std::string("express body: not a call signal"));
  qxd::TypedSection section{wexp_schema(), {}};
  const QxdType ts = QxdType::e(qxd::OrvenTime::e6(body.ts));
  if (auto set = section.set_field("ts", {ts}); !set) return std::unexpected(schema_error_text(set.error()));
  if (body.lane_key) {
    const QxdType lk = QxdType::bytes(Kind::hR, base::Bytes(body.lane_key->begin(), body.lane_key->end()));
    if (auto set = section.set_field("lk", {lk}); !set) return std::unexpected(schema_error_text(set.error()));
  }
  // The flag is written for an offer only and silently left out for other signals. The parser goes
  // by the presence of a value, not by its number.
  if (body.beam && *kind == CallSignalKind::offer) {
    if (auto set = section.set_field("bm", {QxdType::u(1)}); !set) return std::unexpected(schema_error_text(set.error()));
  }
  if (auto set = encode_control_fields(section, body.signal); !set) return std::unexpected(set.error());
  qxd::QxdSection out{std::string(kSection)};
  out.fields = std::move(section.fields);
  // The creation time comes from the body's own ts instead of a clock, so the document and its ts
  // field carry the same time.
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(ts);
  builder.add_section(std::move(out));
  return builder.build();
}

std::optional<ExpressBody> parse_express_body(base::ByteView doc) {
  auto section = qxd::read_typed_section(wexp_schema(), doc);
  if (!section) return std::nullopt;
  ExpressBody body;
  const std::optional<std::int64_t> ticks = integer_time(first_value(section->fields, "ts"));
  if (!ticks) return std::nullopt;
  body.ts = *ticks;
  // A missing or malformed lane key leaves the member empty, while a missing ts rejects the body.
  body.lane_key = hash32(first_value(section->fields, "lk"));
  body.beam = std::ranges::any_of(section->fields,
                                  [](const qxd::QxdField& f) { return f.name == "bm" && !f.values.empty(); });
  std::optional<ControlValue> control = decode_control_fields(section->fields);
  if (!control || !call_signal_kind(*control)) return std::nullopt;
  body.signal = *control;
  return body;
}

}  // namespace qorvat::conversation
