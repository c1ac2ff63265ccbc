#include "qorvat/network/wire/frame_record.hpp"

#include <algorithm>
#include <array>

#include "base/format.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/first_section.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdType;
using qxd::ValueFault;
using qxd::ValueView;

namespace frame_codecs {

namespace {

// The kinds whose bytes "cs" and "wc" take as they are.
constexpr std::array kRawByteKinds = {Kind::hp, Kind::hb, Kind::hs, Kind::hm, Kind::hg, Kind::hc, Kind::hk, Kind::hP,
                                      Kind::hR, Kind::hI, Kind::hV, Kind::ge, Kind::gm, Kind::gp, Kind::gd, Kind::gs,
                                      Kind::gf, Kind::ke, Kind::kx, Kind::kc, Kind::ka, Kind::kvf, Kind::kvs};

std::expected<std::uint64_t, ValueFault> unsigned_of(const ValueView& v) {
  auto n = qxd::read_u64_or_count(v);
  if (!n) return refused();
  return *n;
}

std::expected<qxd::OrvenTime, ValueFault> time_of(const ValueView& v) {
  auto t = v.time();
  if (!t) return refused();
  return *t;
}

std::expected<base::Bytes, ValueFault> bytes_of(const ValueView& v, std::initializer_list<Kind> kinds) {
  if (std::find(kinds.begin(), kinds.end(), v.kind()) == kinds.end()) return refused();
  auto b = v.bytes(v.kind());
  if (!b) return refused();
  return base::Bytes(b->begin(), b->end());
}

}  // namespace

std::expected<base::Bytes, ValueFault> Data::read(const ValueView& v) {
  const QxdType value = v.to_value();
  const auto* b = qxd::byte_string_of(value);
  if (!b) return refused();
  return *b;
}

qxd::QxdType Data::write(const base::Bytes& b) { return qxd::byte_string_value(b); }

std::expected<std::uint64_t, ValueFault> U64::read(const ValueView& v) { return unsigned_of(v); }

std::expected<std::uint32_t, ValueFault> U32::read(const ValueView& v) {
  auto n = unsigned_of(v);
  if (!n || *n > 0xFFFF'FFFFu) return refused();
  return static_cast<std::uint32_t>(*n);
}

std::expected<std::uint8_t, ValueFault> U8OrZero::read(const ValueView& v) {
  auto n = unsigned_of(v);
  if (!n) return refused();
  return static_cast<std::uint8_t>(*n < 256 ? *n : 0);
}

std::expected<bool, ValueFault> Flag::read(const ValueView& v) {
  auto n = unsigned_of(v);
  if (!n) return refused();
  return *n != 0;
}

std::expected<std::int64_t, ValueFault> E6Time::read(const ValueView& v) {
  auto t = time_of(v);
  auto ticks = t ? t->e6_ticks() : std::nullopt;
  if (!ticks) return refused();
  return *ticks;
}

std::expected<std::int64_t, ValueFault> IntegerTime::read(const ValueView& v) {
  auto t = time_of(v);
  auto ticks = t ? t->integer_ticks() : std::nullopt;
  if (!ticks) return refused();
  return *ticks;
}

std::expected<base::Bytes, ValueFault> RawBytes::read(const ValueView& v) {
  if (std::find(kRawByteKinds.begin(), kRawByteKinds.end(), v.kind()) != kRawByteKinds.end()) {
    auto b = v.bytes(v.kind());
    if (!b) return refused();
    return base::Bytes(b->begin(), b->end());
  }
  if (v.kind() == Kind::v) {
    auto w = v.wrapped();
    if (!w) return refused();
    return base::Bytes(w->bytes.begin(), w->bytes.end());
  }
  // A u3 vector and the byte strings are read as values.
  const QxdType value = v.to_value();
  if (value.kind() == Kind::v_u3) {
    const auto* vec = value.get_if<qxd::Vector>();
    const auto* b = vec ? std::get_if<std::vector<std::uint8_t>>(&vec->data) : nullptr;
    if (!b) return refused();
    return *b;
  }
  if (const auto* b = qxd::byte_string_of(value)) return *b;
  return refused();
}

std::expected<Key32, ValueFault> Raw32::read(const ValueView& v) {
  auto b = RawBytes::read(v);
  if (!b || b->size() != 32) return refused();
  Key32 out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

std::expected<base::Bytes, ValueFault> HrBytes::read(const ValueView& v) { return bytes_of(v, {Kind::hR}); }

std::expected<base::Bytes, ValueFault> HbHrBytes::read(const ValueView& v) {
  return bytes_of(v, {Kind::hb, Kind::hR});
}

void append_u32s(const qxd::FieldView& field, std::vector<std::uint32_t>& out) {
  qxd::ValueCursor values = field.values;
  while (auto v = values.next()) {
    if (auto n = U32::read(*v)) out.push_back(*n);
  }
}

}  // namespace frame_codecs

namespace frame_detail {

namespace {

// The body of a section without fields.
constexpr std::array<std::uint8_t, 2> kEmptyBody = {'[', ']'};

}  // namespace

WireError body_error(std::string text) { return malformed(base::format("Failed to parse section: {}", text)); }

std::expected<OpenedFrame, WireError> open_frame(std::string_view label, base::ByteView doc) {
  auto head = open_frame_head(label, doc);
  if (!head) return std::unexpected(std::move(head.error()));
  const qxd::QxdHeader& header = head->header;
  auto at = qxd::first_section_body(header.toc, doc, header.header_length);
  if (!at) return std::unexpected(body_error(std::move(at.error())));
  OpenedFrame out{std::move(*head), doc, 0};
  if (*at) {
    out.body_at = **at;
  } else {
    out.data = base::ByteView(kEmptyBody);
  }
  return out;
}

std::expected<void, WireError> name_section(OpenedFrame& frame, std::string_view body_name,
                                            std::optional<std::string_view> name) {
  const qxd::TocEntry& entry = frame.head.header.toc.front();  // open_frame found it
  if (auto ok = qxd::check_toc_body_name(entry, body_name); !ok) return std::unexpected(body_error(ok.error()));
  frame.head.section = body_name.empty() ? entry.name : std::string(body_name);
  if (name && frame.head.section != *name) {
    return std::unexpected(WireError{WireErrorKind::wrong_section,
                                     base::format("Expected '{}' section, got '{}'", *name, frame.head.section)});
  }
  return {};
}

WireError missing_field(std::string_view section, const qxd::RecordFault& fault,
                        std::string (*describe)(const qxd::RecordFault&)) {
  if (describe) return malformed(describe(fault));
  return malformed(base::format("{} missing {}", section, fault.field));
}

}  // namespace frame_detail

}  // namespace qorvat::network::wire
