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

const qxd::SectionSchema& express_schema() {
  static const qxd::SectionSchema schema = [] {
    qxd::SectionSchema s{std::string(kSection), {}, std::nullopt};
    s.fields.push_back({"ts", qxd::TypeConstraint::Code::AnyOrvenTime, true});
    s.fields.push_back({"lk", qxd::TypeConstraint::Code::AnyHash});
    s.fields.push_back({"bm", qxd::TypeConstraint::Code::Any});
    control_fields_schema(s);
    return s;
  }();
  return schema;
}

}  // namespace

std::string_view call_signal_name(CallSignalKind kind) {
  static constexpr std::array<std::string_view, kCallSignalKinds> names{"offer",  "answer", "decline", "busy",
                                                                         "hangup", "taken",  "anchor"};
  return names[static_cast<std::size_t>(kind)];
}

std::optional<CallSignalKind> call_signal_kind(const ControlValue& control) {
  if (control.tag != kCallSignalTag || control.sub_kind >= kCallSignalKinds) return std::nullopt;
  return static_cast<CallSignalKind>(control.sub_kind);
}

std::expected<base::Bytes, std::string> build_express_body(const ExpressBody& body) {
  if (!call_signal_kind(body.signal)) return std::unexpected(std::string("express body: not a call signal"));
  qxd::TypedSection section{express_schema(), {}};
  const QxdType ts = QxdType::e(qxd::OrvenTime::e6(body.ts));
  if (auto set = section.set_field("ts", {ts}); !set) return std::unexpected(schema_error_text(set.error()));
  if (body.lane_key) {
    const QxdType lk = QxdType::bytes(Kind::hb, base::Bytes(body.lane_key->begin(), body.lane_key->end()));
    if (auto set = section.set_field("lk", {lk}); !set) return std::unexpected(schema_error_text(set.error()));
  }
  if (body.beam) {
    if (auto set = section.set_field("bm", {QxdType::u(1)}); !set) return std::unexpected(schema_error_text(set.error()));
  }
  if (auto set = encode_control_fields(section, body.signal); !set) return std::unexpected(set.error());
  qxd::QxdSection out{std::string(kSection)};
  out.fields = std::move(section.fields);
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(ts);
  builder.add_section(std::move(out));
  return builder.build();
}

std::optional<ExpressBody> parse_express_body(base::ByteView doc) {
  auto section = qxd::read_typed_section(express_schema(), doc);
  if (!section) return std::nullopt;
  ExpressBody body;
  const QxdType* ts = first_value(section->fields, "ts");
  const auto* time = ts != nullptr && ts->kind() == Kind::e ? ts->get_if<qxd::OrvenTime>() : nullptr;
  const std::optional<std::int64_t> ticks = time != nullptr ? time->integer_ticks() : std::nullopt;
  if (!ticks) return std::nullopt;
  body.ts = *ticks;
  if (const QxdType* lk = first_value(section->fields, "lk")) {
    const base::Bytes* b = lk->bytes_payload();
    if (b != nullptr && b->size() == 32) {
      body.lane_key.emplace();
      std::ranges::copy(*b, body.lane_key->begin());
    }
  }
  body.beam = std::ranges::any_of(section->fields, [](const qxd::QxdField& f) { return f.name == "bm"; });
  std::optional<ControlValue> control = decode_control_fields(section->fields);
  if (!control || !call_signal_kind(*control)) return std::nullopt;
  body.signal = *control;
  return body;
}

}  // namespace qorvat::conversation
