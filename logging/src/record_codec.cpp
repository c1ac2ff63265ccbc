#include "record_codec.hpp"

#include <limits>

#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace logging::detail {
namespace {

qxd::QxdType to_qxd(const LogValue& v) {
  switch (v.kind()) {
    case LogValue::Kind::Unsigned: return qxd::QxdType::u(v.as_unsigned());
    case LogValue::Kind::Signed: return qxd::QxdType::i(v.as_signed());
    case LogValue::Kind::Float: return qxd::QxdType::f6(v.as_float());
    case LogValue::Kind::Flag: return qxd::QxdType::u(v.as_flag() ? 1 : 0);
    case LogValue::Kind::Text: return qxd::QxdType::x(v.as_text());
    case LogValue::Kind::Addr: {
      const SocketAddr& a = v.as_addr();
      std::vector<std::uint8_t> bytes(a.ip.begin(), a.ip.begin() + (a.is_v6 ? 16 : 4));
      // The port goes low byte first.
      bytes.push_back(static_cast<std::uint8_t>(a.port & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(a.port >> 8));
      return qxd::QxdType::vector(qxd::ElementList(std::move(bytes)));
    }
    case LogValue::Kind::Version: return qxd::QxdType::z(v.as_version());
  }
  return qxd::QxdType::u(0);
}

RecordTime time_of(const std::optional<qxd::QxdType>& creation) {
  if (!creation) return {};
  const qxd::OrvenTime* t = creation->get_if<qxd::OrvenTime>();
  if (t == nullptr) return {};
  using B = qxd::OrvenTime::Backing;
  switch (t->backing()) {
    case B::e5:
    case B::e6:
    case B::e7:
      if (auto ticks = t->ticks64()) return {RecordTime::Kind::integer, *ticks};
      return {};
    case B::f5:
    case B::f6: return {RecordTime::Kind::floating, 0};
  }
  return {};
}

}  // namespace

std::expected<base::Bytes, std::string> encode_log_record(Level level, std::string_view message,
                                                          std::span<const LogValue> values,
                                                          std::int64_t time) {
  qxd::QxdSection section("log");
  section.fields.reserve(2 + values.size());
  section.add_value("lvl", qxd::QxdType::u(static_cast<std::uint8_t>(level)));
  section.add_value("msg", qxd::QxdType::x(std::string(message)));
  for (const LogValue& v : values) section.add_value("val", to_qxd(v));
  auto builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(time))).add_section(std::move(section));
  return std::move(builder).build();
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
  std::size_t cursor = header->header_length;
  auto section = qxd::QxdSection::parse(rest, cursor);
  if (!section) return std::nullopt;
  return ScannedRecord{cursor, time_of(header->creation_time), std::move(*section)};
}

}  // namespace logging::detail
