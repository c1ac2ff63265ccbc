#pragma once
// Peer frames read by record tables: the verified envelope (only a frame its
// sender's key signed is read), then the fields of its first section read in
// place into the frame. A required field that is absent or does not read fails
// the frame with its text ("{section} missing {key}", unless the table's describe
// gives another); the first such field in the table's order decides. An optional
// field that does not read is absent. The codecs below refuse every value they
// cannot read alike, so that order alone decides.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/record_table.hpp"

namespace qorvat::network::wire {

namespace frame_codecs {

inline std::unexpected<qxd::ValueFault> refused() { return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind)); }

// A byte array of `K` holding exactly 32 bytes ("tok" is hg, "hash" and "rid" hb).
template <qxd::Kind K>
struct Exact32 {
  using type = Key32;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v) {
    auto b = v.bytes32(K);
    if (!b) return refused();
    Key32 out;
    std::copy(b->begin(), b->end(), out.begin());
    return out;
  }  static qxd::QxdType write(const type& k) { return qxd::QxdType::bytes(K, base::Bytes(k.begin(), k.end())); }
};
using Token = Exact32<qxd::Kind::hg>;
using Hash = Exact32<qxd::Kind::hb>;

// A byte string: a u3 tensor of any shape.
struct Data {
  using type = base::Bytes;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(const type& b);
};

// An unsigned number as QxdType::as_u64 reads it, whole; below 2^32 (a larger
// one is refused, never cut); below 256 (0 otherwise); or as a flag (not 0).
struct U64 {
  using type = std::uint64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type n) { return qxd::QxdType::u(n); }
};
struct U32 {
  using type = std::uint32_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type n) { return qxd::QxdType::u(n); }
};
struct U8OrZero {
  using type = std::uint8_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
};
struct Flag {
  using type = bool;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type f) { return qxd::QxdType::u(f ? 1 : 0); }  // 1 or 0, in one byte
};

// A time: OrvenTime::e6_ticks, or OrvenTime::integer_ticks.
struct E6Time {
  using type = std::int64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type ticks) { return qxd::QxdType::e(qxd::OrvenTime::e6(ticks)); }
};
struct IntegerTime {
  using type = std::int64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
};

// The bytes of any hash, signature, key, wrapped, u3 vector or byte string value;
// the same holding exactly 32 bytes.
struct RawBytes {
  using type = base::Bytes;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
};
struct Raw32 {
  using type = Key32;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
};

// The bytes of an hR value; of an hb or hR value (any length).
struct HrBytes {
  using type = base::Bytes;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(const type& b) { return qxd::QxdType::bytes(qxd::Kind::hR, b); }
};
struct HbHrBytes {
  using type = base::Bytes;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(const type& b) { return qxd::QxdType::bytes(qxd::Kind::hR, b); }  // written as hR
};

// Every value below 2^32 of every field of the key, in order, appended to `out`.
void append_u32s(const qxd::FieldView& field, std::vector<std::uint32_t>& out);

}  // namespace frame_codecs

// A row of a frame's table, for frames that are only read here.
template <auto Member, class Codec>
constexpr auto frame_rule(std::string_view key, qxd::FieldNeed need = qxd::FieldNeed::required) {
  return qxd::reading_rule<Member, Codec>(key, need);
}
// A row of a frame this device also builds: written from the member in the table's order.
template <auto Member, class Codec>
constexpr auto built_frame_rule(std::string_view key, qxd::FieldNeed need = qxd::FieldNeed::required) {
  return qxd::field_rule<Member, Codec>(key, need);
}
inline constexpr qxd::FieldNeed kOptionalField = qxd::FieldNeed::optional;

// The steps of read_frame_record that do not depend on the frame.
namespace frame_detail {

struct OpenedFrame {
  FrameHead head;
  base::ByteView data;  // the document, or an empty body for a section without fields
  std::size_t body_at = 0;
};

// open_frame_head, then where the first section's body lies; the texts are
// open_any_envelope's.
std::expected<OpenedFrame, WireError> open_frame(std::string_view label, base::ByteView doc);
// A body that did not read.
WireError body_error(std::string text);
// The section's name: the body's own, or the entry's (which must then be valid),
// and, when `name` is given, the one asked for.
std::expected<void, WireError> name_section(OpenedFrame& frame, std::string_view body_name,
                                            std::optional<std::string_view> name);
// A required field the frame lacks, in the table's words or "{section} missing {key}".
WireError missing_field(std::string_view section, const qxd::RecordFault& fault,
                        std::string (*describe)(const qxd::RecordFault&));

}  // namespace frame_detail

// Reads the verified frame `doc` into `out` by `table`: the first section must be
// `name` when one is given (label names the frame in the texts). The steps, first
// failure wins: open_any_envelope's, then the section's name (wrong_section when
// it is not `name`), then the fields.
template <class Frame>
std::expected<FrameHead, WireError> read_frame_record(std::string_view label, std::optional<std::string_view> name,
                                                      const qxd::RecordTable<Frame>& table, base::ByteView doc,
                                                      Frame& out) {
  auto frame = frame_detail::open_frame(label, doc);
  if (!frame) return std::unexpected(std::move(frame.error()));
  auto cursor = qxd::SectionCursor::open(frame->data, frame->body_at);
  if (!cursor) return std::unexpected(frame_detail::body_error(std::move(cursor.error())));
  auto read = qxd::read_record_fields(table, *cursor, out);
  if (!read) {
    if (auto* body = std::get_if<std::string>(&read.error())) {
      return std::unexpected(frame_detail::body_error(std::move(*body)));
    }
  }
  if (auto named = frame_detail::name_section(*frame, cursor->name(), name); !named) {
    return std::unexpected(std::move(named.error()));
  }
  if (!read) {
    return std::unexpected(frame_detail::missing_field(frame->head.section, std::get<qxd::RecordFault>(read.error()),
                                                       table.describe));
  }
  return std::move(frame->head);
}

// The same for a frame of one name.
template <class Frame>
std::expected<FrameHead, WireError> read_frame_record(std::string_view name, const qxd::RecordTable<Frame>& table,
                                                      base::ByteView doc, Frame& out) {
  return read_frame_record(name, std::optional<std::string_view>(name), table, doc, out);
}

}  // namespace qorvat::network::wire
