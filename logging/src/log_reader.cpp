/*
 * Reads the binary log file back into entries with time, level and finished text. The bytes are
 * scanned record by record; in each, the message template is filled with the record's values,
 * converted back from their stored types. Damaged stretches are skipped by searching for the next
 * document magic, so one bad record does not hide those after it.
 */
#include "logging/log_reader.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>

#include "log_file.hpp"
#include "logging/log.hpp"
#include "qxd/value.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {0x52, 0xC3, 0x85, 0x3C};

bool is_level_kind(qxd::Kind k) {
  using K = qxd::Kind;
  return k == K::u || k == K::u3 || k == K::u4 || k == K::u5 || k == K::u6;
}

const qxd::QxdField* first_field(const qxd::QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The byte elements of a u3 vector (or of the rank-1 u3 tensor it reads back as).
const std::vector<std::uint8_t>* byte_elements(const qxd::QxdType& v) {
  const qxd::ElementList* list = nullptr;
  if (const auto* vec = v.get_if<qxd::Vector>()) list = &vec->data;
  // Only a rank-1 tensor is taken as a byte list; other shapes end up as debug text.
  if (const auto* t = v.get_if<qxd::Tensor>(); t && t->shape().size() == 1) list = &t->data();
  if (list == nullptr) return nullptr;
  return std::get_if<std::vector<std::uint8_t>>(list);
}

std::optional<LogValue> address_value(const std::vector<std::uint8_t>& b) {
  // An address is stored as 4 or 16 IP bytes followed by a 2-byte port, hence 6 or 18.
  if (b.size() != 6 && b.size() != 18) return std::nullopt;
  std::size_t n = b.size() - 2;
  // The port's low byte comes first: 0x90 0x1F gives 0x1F90, which is 8080.
  auto port = static_cast<std::uint16_t>(b[n] | (b[n + 1] << 8));
  if (n == 4) return LogValue::of_addr(SocketAddr::v4({b[0], b[1], b[2], b[3]}, port));
  std::array<std::uint8_t, 16> ip{};
  std::copy_n(b.begin(), 16, ip.begin());
  return LogValue::of_addr(SocketAddr::v6(ip, port));
}

LogEntry entry_of(base::ByteView raw, const detail::ScannedRecord& rec) {
  LogEntry e;
  e.raw.assign(raw.begin(), raw.end());
  // A time that is not an integer leaves the entry's time at its default.
  if (rec.time.kind == detail::RecordTime::Kind::integer) e.time = rec.time.ticks;
  if (const auto* lvl = first_field(rec.section, "lvl"); lvl && !lvl->values.empty()) {
    const qxd::QxdType& v = lvl->values.front();
    if (is_level_kind(v.kind())) {
      // A level above 255 is left out instead of being cut down to a wrong small one.
      if (auto n = v.as_u64(); n && *n <= 0xFF) e.level = static_cast<std::uint8_t>(*n);
    }
  }
  std::string_view message;
  if (const auto* msg = first_field(rec.section, "msg"); msg && !msg->values.empty()) {
    const qxd::QxdType& v = msg->values.front();
    if (v.kind() == qxd::Kind::x) message = *v.text_payload();
  }
  std::vector<LogValue> values;
  for (const auto& f : rec.section.fields) {
    // Each value is its own "val" field, so their order in the record is the order they are
    // rendered in.
    if (f.name == "val" && !f.values.empty()) values.push_back(log_value_from_qxd(f.values.front()));
  }
  // Without values the message is kept as it stands, braces included.
  e.text = values.empty() ? std::string(message) : render_log_message(message, values);
  return e;
}

}  // namespace

LogValue log_value_from_qxd(const qxd::QxdType& v) {
  using K = qxd::Kind;
  switch (v.kind()) {
    case K::z: return LogValue::of_version(*v.get_if<std::uint64_t>());
    case K::u:
    case K::u3:
    case K::u4:
    case K::u5:
    case K::u6: return LogValue::of_unsigned(v.as_u64().value_or(0));
    case K::u7: return LogValue::of_unsigned(0);
    case K::i:
    case K::i3:
    case K::i4:
    case K::i5:
    case K::i6: return LogValue::of_signed(v.as_i64().value_or(0));
    case K::u0: return LogValue::of_signed(*v.get_if<bool>() ? 1 : 0);
    case K::o:
    case K::n: return LogValue::of_signed(static_cast<std::int64_t>(v.as_u64().value_or(0)));
    case K::f6: return LogValue::of_float(*v.get_if<double>());
    case K::x: return LogValue::of_text(*v.text_payload());
    default: break;
  }
  // Any byte list of 6 or 18 elements reads back as a socket address, whatever it was logged as;
  // other lengths fall through to the debug text.
  if (const auto* bytes = byte_elements(v)) {
    if (auto addr = address_value(*bytes)) return *addr;
  }
  return LogValue::of_text(v.debug_string());
}

std::optional<base::Bytes> read_log_file() {
  // Pushes out records still in the buffer, so the file read below includes them.
  flush_log();
  auto dir = log_dir();
  if (!dir) return std::nullopt;
  base::UniqueFd fd = detail::open_private_file(*dir / kLogFileName, O_RDONLY);
  if (!fd) return std::nullopt;
  auto bytes = detail::read_whole(fd.get());
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

ParsedLog parse_log_records(base::ByteView data) {
  ParsedLog out;
  std::size_t p = 0;
  while (p < data.size()) {
    auto rec = detail::scan_record(data, p);
    if (!rec) {
      // Skip to the next document magic after this record's start.
      if (data.size() - p <= 4) break;
      // The search starts one byte on, since the magic of the failed record itself would otherwise
      // be found again and the loop would never advance.
      auto it = std::search(data.begin() + static_cast<std::ptrdiff_t>(p + 1), data.end(),
                            kMagic.begin(), kMagic.end());
      if (it == data.end()) break;
      p = static_cast<std::size_t>(it - data.begin());
      continue;
    }
    // A record without length would keep p in place forever.
    if (rec->length == 0) break;
    out.entries.push_back(entry_of(data.subspan(p, rec->length), *rec));
    p += rec->length;
  }
  // Where parsing stopped: with two 40-byte records and a torn 20-byte tail holding no further
  // magic, this is 80 of 100. Skipped damage before a later good record counts as consumed.
  out.consumed = p;
  return out;
}

std::vector<std::string> read_log_texts() {
  std::vector<std::string> out;
  auto bytes = read_log_file();
  if (!bytes) return out;
  // Binding the loop to the member keeps the temporary ParsedLog alive until the loop ends, so its
  // texts can be moved out.
  for (auto& e : parse_log_records(*bytes).entries) out.push_back(std::move(e.text));
  return out;
}

}  // namespace logging
