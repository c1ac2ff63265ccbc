/*
 * Writes log records as Qxd documents and reads them back from a file's bytes. When writing,
 * append_unhashed_log_record encodes the fields into a per-thread scratch buffer and then appends
 * the whole document to `out`; append_log_record fills the hashes afterwards, and
 * encode_log_record does the same into a fresh buffer. When reading, scan_record parses one header
 * and section, and the length it returns leads the caller to the next record. header_time stops
 * after the header.
 */
#include "record_codec.hpp"

#include <limits>

#include "qxd/encode.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/single_section.hpp"
#include "qxd/value.hpp"
#include "scratch.hpp"

namespace logging::detail {

qxd::QxdType log_value_qxd(const LogValue& v) {
  switch (v.kind()) {
    case LogValue::Kind::Unsigned: return qxd::QxdType::u(v.as_unsigned());
    case LogValue::Kind::Signed: return qxd::QxdType::i(v.as_signed());
    case LogValue::Kind::Float: return qxd::QxdType::f6(v.as_float());
    // A flag becomes 1 or 0, so its stored form is the same as that of an unsigned value.
    case LogValue::Kind::Flag: return qxd::QxdType::u(v.as_flag() ? 1 : 0);
    case LogValue::Kind::Text: return qxd::QxdType::x(v.as_text());
    case LogValue::Kind::Addr: {
      const SocketAddr& a = v.as_addr();
      // The length tells the families apart: with the port, IPv4 takes 6 bytes and IPv6 takes 18.
      std::vector<std::uint8_t> bytes(a.ip.begin(), a.ip.begin() + (a.is_v6 ? 16 : 4));
      // The port goes low byte first.
      bytes.push_back(static_cast<std::uint8_t>(a.port & 0xFF));
      // Port 8080 (0x1F90) thus ends the vector as 0x90, 0x1F.
      bytes.push_back(static_cast<std::uint8_t>(a.port >> 8));
      return qxd::QxdType::vector(qxd::ElementList(std::move(bytes)));
    }
    case LogValue::Kind::Version: return qxd::QxdType::z(v.as_version());
  }
  return qxd::QxdType::u(0);
}

namespace {

RecordTime time_of(const std::optional<qxd::ValueView>& creation) {
  if (!creation) return {};
  const auto t = creation->time();
  if (!t) return {};
  using B = qxd::OrvenTime::Backing;
  // A floating time is told apart from a missing one, but its ticks stay 0 and must not be used.
  if (t->backing() == B::f5 || t->backing() == B::f6) return {RecordTime::Kind::floating, 0};
  if (auto ticks = t->integer_ticks()) return {RecordTime::Kind::integer, *ticks};
  return {};
}

}  // namespace

qxd::HashSlotOffsets append_unhashed_log_record(base::Bytes& out, Level level, std::string_view message,
                                                std::span<const LogValue> values, std::int64_t time) {
  // The fields are gathered first: the header in front of them needs their length.
  thread_local ScratchSlot slot;
  Scratch scratch(slot);
  base::Bytes& fields = scratch.bytes();
  qxd::FieldWriter lvl(fields, "lvl");
  qxd::QxdType::u(static_cast<std::uint8_t>(level)).encode_into(lvl.next_value());
  lvl.close();
  qxd::FieldWriter msg(fields, "msg");
  qxd::append_x_value(msg.next_value(), message);
  msg.close();
  for (const LogValue& v : values) {
    qxd::FieldWriter val(fields, "val");
    // Texts are written where they lie; the other kinds are small values.
    if (v.kind() == LogValue::Kind::Text) {
      qxd::append_x_value(val.next_value(), v.as_text());
    } else {
      log_value_qxd(v).encode_into(val.next_value());
    }
    val.close();
  }
  // The count is lvl and msg plus one val per value: three values make 5 fields.
  return qxd::append_single_section_document(out, time, "log", 2 + values.size(), fields);
}

void append_log_record(base::Bytes& out, Level level, std::string_view message, std::span<const LogValue> values,
                       std::int64_t time) {
  const std::size_t start = out.size();
  const qxd::HashSlotOffsets slots = append_unhashed_log_record(out, level, message, values, time);
  // The slot offsets count from the start of this record, not of `out`, so the span must begin at
  // `start`; records already in `out` stay outside it.
  qxd::fill_document_hashes(std::span<std::uint8_t>(out).subspan(start), slots);
}

base::Bytes encode_log_record(Level level, std::string_view message, std::span<const LogValue> values,
                              std::int64_t time) {
  base::Bytes out;
  append_log_record(out, level, message, values, time);
  return out;
}

std::optional<RecordTime> header_time(base::ByteView head) {
  auto header = qxd::QxdHeader::parse(head);
  if (!header) return std::nullopt;
  return time_of(header->creation_time);
}

std::optional<ScannedRecord> scan_record(base::ByteView data, std::size_t pos) {
  if (pos >= data.size()) return std::nullopt;
  base::ByteView rest = data.subspan(pos);
  auto header = qxd::QxdHeader::parse(rest);
  if (!header) return std::nullopt;
  // Counted from `pos`, not from the start of the file. Parsing the section moves it on, so that
  // it ends as the record's whole length.
  std::size_t cursor = header->header_length;
  auto section = qxd::QxdSection::parse(rest, cursor);
  if (!section) return std::nullopt;
  return ScannedRecord{cursor, time_of(header->creation_time), std::move(*section)};
}

}  // namespace logging::detail
