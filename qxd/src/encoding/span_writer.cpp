#include "qxd/span_writer.hpp"

#include <array>
#include <cstring>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/ewe.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

std::uint8_t* SpanWriter::reserve(std::size_t n) {
  if (!fits_ || n > out_.size() - std::min(at_, out_.size())) {
    fits_ = false;
    return nullptr;
  }
  std::uint8_t* p = out_.data() + at_;
  at_ += n;
  return p;
}

SpanWriter& SpanWriter::byte(std::uint8_t b) {
  if (std::uint8_t* p = reserve(1)) *p = b;
  return *this;
}

SpanWriter& SpanWriter::raw(base::ByteView bytes) {
  if (std::uint8_t* p = reserve(bytes.size()); p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return *this;
}

SpanWriter& SpanWriter::ewe(std::uint64_t v) {
  if (std::uint8_t* p = reserve(ewe_size(v))) encode_ewe(p, v);
  return *this;
}

namespace {

// The marker of a kind whose marker does not depend on its payload.
base::ByteView marker_of(Kind kind) { return base::as_bytes(kind_info(kind).marker); }

}  // namespace

SpanWriter& SpanWriter::identifier(std::string_view text) {
  return byte('d').ewe(text.size()).raw(base::as_bytes(text));
}

SpanWriter& SpanWriter::ascii(std::string_view text) { return byte('a').ewe(text.size()).raw(base::as_bytes(text)); }

SpanWriter& SpanWriter::number(Kind kind, std::uint64_t v) {
  base::ensure(kind == Kind::o || kind == Kind::b || kind == Kind::l || kind == Kind::n || kind == Kind::z ||
                   kind == Kind::y,
               "SpanWriter::number takes o, b, l, n, z or y");
  return raw(marker_of(kind)).ewe(v);
}

SpanWriter& SpanWriter::unsigned_value(std::uint64_t v) { return byte('u').ewe(v); }

SpanWriter& SpanWriter::fixed_unsigned(Kind kind, std::uint64_t v) {
  const std::size_t width = integer_width(kind);
  base::ensure(kind_shape(kind) == Shape::unsigned64 && width >= 1 && width <= 8 && kind_info(kind).marker[0] == 'u',
               "SpanWriter::fixed_unsigned takes u3, u4, u5 or u6");
  raw(marker_of(kind));
  if (std::uint8_t* p = reserve(width)) {
    for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
  }
  return *this;
}

SpanWriter& SpanWriter::signed_value(std::int64_t v) {
  byte('i');
  if (std::uint8_t* p = reserve(signed_ewe_size(v))) encode_signed_ewe(p, v);
  return *this;
}

SpanWriter& SpanWriter::flag(bool v) { return byte('u').byte(v ? 0xFF : 0x00); }

SpanWriter& SpanWriter::byte_array(Kind kind, base::ByteView bytes) {
  base::ensure(kind_shape(kind) == Shape::bytes, "SpanWriter::byte_array takes a byte-array kind");
  // The inclusive length: the empty array's wraps to 2^64 - 1.
  return raw(marker_of(kind)).ewe(static_cast<std::uint64_t>(bytes.size()) - 1).raw(bytes);
}

SpanWriter& SpanWriter::time_e6(std::int64_t ticks) {
  byte('e').byte('6');
  if (std::uint8_t* p = reserve(8)) base::store_u64_be(p, static_cast<std::uint64_t>(ticks));
  return *this;
}

SpanWriter& SpanWriter::wrapped(std::uint8_t algorithm, base::ByteView bytes) {
  return byte('v').byte(algorithm).ewe(8 * static_cast<std::uint64_t>(bytes.size())).raw(bytes);
}

SpanWriter& SpanWriter::value(const QxdType& v) {
  base::Bytes encoded;
  v.encode_into(encoded);
  return raw(encoded);
}

SpanWriter& SpanWriter::open_field(std::string_view name) {
  first_value_ = true;
  return byte('(').identifier(name);
}

SpanWriter& SpanWriter::value_separator() {
  byte(first_value_ ? ':' : ',');
  first_value_ = false;
  return *this;
}

SpanWriter& SpanWriter::close_field() { return byte(')'); }

namespace {

constexpr std::uint64_t kVersion = 9;

// The header: magic, z, y, b, l, e, hp, hb, n, the one table-of-contents entry
// (o, b, n) and ">". Returns the hp payload's offset.
std::size_t write_header(SpanWriter& w, std::uint64_t header_length, std::uint64_t file_length, std::int64_t ticks,
                         std::string_view name, std::uint64_t field_count, std::uint64_t body_length) {
  static constexpr std::array<std::uint8_t, 32> zeros{};
  w.raw(qxd_magic).number(Kind::z, kVersion).number(Kind::y, kVersion).number(Kind::b, header_length);
  w.number(Kind::l, file_length).time_e6(ticks);
  const std::size_t hp = w.position() + 4;
  w.byte_array(Kind::hp, zeros).byte_array(Kind::hb, zeros).number(Kind::n, 1);
  w.open_field(name).value_separator().number(Kind::o, header_length);
  w.value_separator().number(Kind::b, body_length).value_separator().number(Kind::n, field_count);
  w.close_field().byte('>');
  return hp;
}

// The length of the header with zero lengths, an empty name and one field, as
// the writer above makes it.
std::uint64_t zero_form_base() {
  static const std::uint64_t length = [] {
    std::array<std::uint8_t, 256> header;
    SpanWriter w(header);
    write_header(w, 0, 0, 0, "", 1, 0);
    base::ensure(w.fits(), "Single-section header of zeros");
    return w.position();
  }();
  return length;
}

// The header's length: with zero lengths (each the narrowest EWE) it is as long as
// that of an empty name, a zero body length and one field, with the name's bytes
// and the wider EWEs added. From there only b, l and the entry's o change width;
// like the builder's passes, the lengths settle from below, at the smallest
// header that holds them.
std::uint64_t header_length_of(std::string_view name, std::uint64_t field_count, std::uint64_t body_length) {
  const std::uint64_t with_zeros = zero_form_base() + name.size() + (ewe_size(name.size()) - ewe_size(0)) +
                                   (ewe_size(body_length) - ewe_size(0)) + (ewe_size(field_count) - ewe_size(1));
  std::uint64_t header_length = with_zeros;
  for (;;) {
    const std::uint64_t next = with_zeros + 2 * (ewe_size(header_length) - ewe_size(0)) +
                               (ewe_size(header_length + body_length) - ewe_size(0));
    if (next == header_length) return header_length;
    header_length = next;
  }
}

void check_single_section(std::string_view name, std::uint64_t field_count) {
  if (auto ok = validate_qxd_name(name); !ok) base::fatal(base::format("Invalid section name: {}", ok.error()));
  base::ensure(field_count > 0, "A single-section document needs a field");
}

}  // namespace

std::size_t single_section_document_size(std::string_view name, std::uint64_t field_count, std::size_t fields_size) {
  const std::uint64_t body_length = fields_size + 2;
  return static_cast<std::size_t>(header_length_of(name, field_count, body_length) + body_length);
}

std::optional<WrittenDocument> write_single_section_document(std::span<std::uint8_t> out, std::int64_t ticks,
                                                             std::string_view name, std::uint64_t field_count,
                                                             base::ByteView fields) {
  check_single_section(name, field_count);
  const std::uint64_t body_length = fields.size() + 2;
  const std::uint64_t header_length = header_length_of(name, field_count, body_length);
  SpanWriter w(out);
  const std::size_t hp = write_header(w, header_length, header_length + body_length, ticks, name, field_count,
                                      body_length);
  w.byte('[').raw(fields).byte(']');
  if (!w.fits()) return std::nullopt;
  base::ensure(w.position() == header_length + body_length, "Single-section document length");
  return WrittenDocument{w.position(), {hp, hp + 36}};
}

}  // namespace qxd
