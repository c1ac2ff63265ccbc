/*
 * Decodes what lies inside a sealed block. A header block is opened in a fixed order, from magic
 * and seal slot through the seal to the schema identifier, and the cursor left behind it is where
 * the field readers start. Those try a quick in-place read first and fall back to the general
 * value reader, advancing the cursor only when a whole field was read. The codecs then turn a
 * field's value into a C++ type or a fault, which header_block_fault puts into words.
 */
#include "frame.hpp"

#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "qxd/reader.hpp"

namespace belmistrad {

base::Bytes encode_value(const qxd::QxdType& value) {
  base::Bytes out;
  append_value(out, value);
  return out;
}

void append_value(base::Bytes& out, const qxd::QxdType& value) { value.encode_into(out); }

std::expected<qxd::QxdType, qxd::QxdError> parse_value(const Block& block, std::size_t& cursor) {
  return qxd::QxdType::parse(base::ByteView(block), cursor);
}

std::expected<SealSlot, std::string> read_seal_slot(const Block& block) {
  if (std::memcmp(block.data(), kMagic, sizeof kMagic) != 0) {
    return std::unexpected("bad magic");
  }
  std::size_t cursor = sizeof kMagic;
  auto v = parse_value(block, cursor);
  if (!v) return std::unexpected(base::format("qxd parse: {}", v.error()));
  const base::Bytes* hash = hash_of(*v);
  if (!hash) return std::unexpected("expected hp after magic");
  // The parse may have ended exactly at the block's end, so the bound is tested before the byte is
  // looked at.
  if (cursor >= block.size() || block[cursor] != '>') {
    return std::unexpected("expected '>' after hp");
  }
  // to_seal cuts or zero-fills other lengths without complaint, so the length has to be settled
  // before it is called.
  if (hash->size() != 32) return std::unexpected(base::format("hash length {} != 32", hash->size()));
  return SealSlot{to_seal(*hash), cursor + 1};
}

std::expected<std::size_t, std::string> open_header_block(const Block& block,
                                                          std::string_view schema) {
  auto slot = read_seal_slot(block);
  if (!slot) return std::unexpected(std::move(slot.error()));
  // The seal is checked before the schema is parsed, so a damaged block is reported as a seal
  // failure and not as a foreign schema.
  if (!seal_of_block(block)) return std::unexpected(VaultError::seal_verification().message());
  std::size_t cursor = slot->after;
  auto id = parse_value(block, cursor);
  if (!id) return std::unexpected(base::format("qxd parse: {}", id.error()));
  const std::string* text = identifier_of(*id);
  if (!text) return std::unexpected("expected schema id");
  if (*text != schema) return std::unexpected(base::format("foreign schema: {}", *text));
  return cursor;
}

namespace {

// The value at `at` into `out`: in place when it can be, else through the value
// reader, with its text.
bool read_view(base::ByteView data, std::size_t& at, qxd::ValueView& out, std::string& fault) {
  if (qxd::read_value_in_place(data, at, out)) return true;
  auto v = qxd::read_value_view(data, at);
  if (!v) {
    fault = v.error().display();
    return false;
  }
  out = *v;
  return true;
}

// The field at `cursor` read into `out` where it lies (its results are written
// once, into the caller's field: copies of a freshly written view stall): true
// with the field, false at the end.
std::expected<bool, FieldError> read_block_field(const Block& block, std::size_t& cursor, qxd::FieldView& out) {
  // Fields start with the byte 'd'; another byte, such as zero padding, ends the list without an
  // error.
  if (cursor >= block.size() || block[cursor] != 'd') return false;
  if (read_field_in_place(block, cursor, out)) return true;
  const base::ByteView data(block);
  // Work goes on in a copy of the cursor, so the early error returns below leave the caller's
  // position at the start of the field.
  std::size_t at = cursor;
  qxd::ValueView name;
  std::string fault;
  if (!read_view(data, at, name, fault)) return std::unexpected(FieldError{FieldError::Fault::Parse, std::move(fault)});
  auto text = name.text();
  // A value that parses but is no identifier is BadName, kept apart from Parse so that read_next
  // can choose its own text for it.
  if (name.kind() != qxd::Kind::d || !text) return std::unexpected(FieldError{FieldError::Fault::BadName, {}});
  const std::size_t value_at = at;
  if (!read_view(data, at, out.first, fault)) {
    return std::unexpected(FieldError{FieldError::Fault::Parse, std::move(fault)});
  }
  out.name = *text;
  out.value_count = 1;
  // The value cursor covers the bytes from value_at up to at, the single value after the name.
  out.values = qxd::ValueCursor(data, value_at, at);
  cursor = at;
  return true;
}

}  // namespace

std::expected<std::optional<qxd::FieldView>, FieldError> next_field_view(const Block& block,
                                                                         std::size_t& cursor) {
  // The two in_place tags build a result that already holds a default FieldView, so the reader
  // below fills the returned object directly and no view is copied; the end of the fields and
  // errors then replace it.
  std::expected<std::optional<qxd::FieldView>, FieldError> out{std::in_place, std::in_place};
  auto got = read_block_field(block, cursor, **out);
  if (!got) {
    out = std::unexpected(std::move(got.error()));
  } else if (!*got) {
    out->reset();
  }
  return out;
}

std::expected<bool, std::string> BlockFields::read_next(qxd::FieldView& out) {
  auto got = read_block_field(block_, at_, out);
  if (got) return *got;
  if (got.error().fault == FieldError::Fault::BadName) return std::unexpected(std::string(texts_.bad_name));
  return std::unexpected(base::format("{}{}", texts_.parse_prefix, got.error().parse_text));
}

std::expected<std::int64_t, qxd::ValueFault> BlockTimeCodec::read(const qxd::ValueView& v) {
  auto t = v.time();
  // A value that is no time and a time that yields no e6 ticks both end as wrong_kind.
  auto ticks = t ? t->e6_ticks() : std::nullopt;
  if (!ticks) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
  return *ticks;
}

std::expected<base::Bytes, qxd::ValueFault> BlockWrappedCodec::read(const qxd::ValueView& v) {
  auto w = v.wrapped();
  if (!w) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
  // The view points into the block, so the bytes are copied and the result can outlive it.
  return base::Bytes(w->bytes.begin(), w->bytes.end());
}

std::expected<std::uint8_t, qxd::ValueFault> RingExponentCodec::read(const qxd::ValueView& v) {
  auto n = BlockUnsignedCodec::read(v);
  if (!n) return std::unexpected(n.error());
  // 255 still passes; 256 is refused with found 256 and limit 255, before the cast below would
  // turn it into 0.
  if (*n > 0xFF) return std::unexpected(qxd::ValueFault{qxd::ReadFault::out_of_range, *n, 0xFF});
  return static_cast<std::uint8_t>(*n);
}

std::string header_block_fault(std::string_view prefix, const qxd::RecordFault& f) {
  // The fault details count only for a field that was present. Other faults, wrong_kind included,
  // fall through to the "missing" text, so an unreadable value reads as an absent one.
  if (!f.missing && f.value.fault == qxd::ReadFault::wrong_length) {
    return base::format("hash length {} != 32", f.value.found);
  }
  if (!f.missing && f.value.fault == qxd::ReadFault::out_of_range) {
    return base::format("{}insane ring exponent {}", prefix, f.value.found);
  }
  return base::format("{}missing {}", prefix, f.field);
}

const base::Bytes* hash_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::hp) return nullptr;
  return value.bytes_payload();
}

const std::string* identifier_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::d) return nullptr;
  return value.text_payload();
}

Seal to_seal(const base::Bytes& bytes) {
  Seal s{};
  // Fewer bytes than a seal leave its tail zero, and surplus bytes are dropped.
  std::copy_n(bytes.begin(), std::min(bytes.size(), s.size()), s.begin());
  return s;
}

}  // namespace belmistrad
