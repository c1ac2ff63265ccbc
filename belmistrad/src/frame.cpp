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
  if (cursor >= block.size() || block[cursor] != '>') {
    return std::unexpected("expected '>' after hp");
  }
  if (hash->size() != 32) return std::unexpected(base::format("hash length {} != 32", hash->size()));
  return SealSlot{to_seal(*hash), cursor + 1};
}

std::expected<std::size_t, std::string> open_header_block(const Block& block,
                                                          std::string_view schema) {
  auto slot = read_seal_slot(block);
  if (!slot) return std::unexpected(std::move(slot.error()));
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

// An EWE number at `p` (moved past it); the one-byte form, by far the most common,
// without a call. Results come back through references: a returned optional makes
// the compiler store its flag byte and reload it wider, which stalls.
[[gnu::always_inline]] inline bool quick_ewe(const Block& block, std::size_t& p, std::uint64_t& out) {
  if (block.size() - p >= 2 && block[p] == '3') {
    out = block[p + 1];
    p += 2;
    return true;
  }
  auto n = qxd::read_ewe(base::ByteView(block), p);
  if (!n) return false;
  out = *n;
  return true;
}

[[gnu::always_inline]] inline bool read_identifier(const Block& block, std::size_t& at, std::string_view& out) {
  if (at >= block.size() || block[at] != 'd') return false;
  std::size_t p = at + 1;
  std::uint64_t n = 0;
  if (!quick_ewe(block, p, n) || n > block.size() - p) return false;
  const std::uint8_t* text = block.data() + p;
  if (std::any_of(text, text + n, [](std::uint8_t c) { return c >= 0x80; })) return false;
  at = p + static_cast<std::size_t>(n);
  out = std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::optional<std::string_view> quick_identifier(const Block& block, std::size_t& at) {
  std::string_view text;
  if (!read_identifier(block, at, text)) return std::nullopt;
  return text;
}

std::optional<HashField> next_hash_field(const Block& block, std::size_t& cursor) {
  std::size_t at = cursor;
  auto f = next_quick_field(block, at);
  if (!f || f->kind != QuickField::Kind::Hash) return std::nullopt;
  cursor = at;
  return HashField{f->name, f->hash};
}

bool read_quick_field(const Block& block, std::size_t& cursor, QuickField& f) {
  std::size_t at = cursor;
  std::string_view name;
  if (!read_identifier(block, at, name) || block.size() - at < 2) return false;
  const std::uint8_t marker = block[at];
  const std::uint8_t digit = block[at + 1];
  if (marker == 'h' && digit == 'p') {
    // The stored length is one less than the byte count.
    std::size_t p = at + 2;
    std::uint64_t len = 0;
    if (!quick_ewe(block, p, len) || len != 31 || block.size() - p < 32) return false;
    f.name = name;
    f.kind = QuickField::Kind::Hash;
    std::memcpy(f.hash.data(), block.data() + p, 32);
    cursor = p + 32;
    return true;
  }
  if (marker == 'u' && digit >= '3' && digit <= '6') {
    // 'u' and a width digit: 1, 2, 4 or 8 bytes, big-endian, any value.
    const std::size_t width = std::size_t{1} << (digit - '3');
    if (block.size() - at - 2 < width) return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | block[at + 2 + i];
    f.name = name;
    f.kind = QuickField::Kind::Unsigned;
    f.number = v;
    cursor = at + 2 + width;
    return true;
  }
  if (marker == 'v') {
    // 'v', the encoding byte, the bit length, then the bytes that hold those bits.
    std::size_t p = at + 2;
    std::uint64_t bits = 0;
    if (!quick_ewe(block, p, bits)) return false;
    const std::uint64_t n = bits / 8 + (bits % 8 != 0);
    if (block.size() - p < n) return false;
    f.name = name;
    f.kind = QuickField::Kind::Wrapped;
    f.bytes = base::ByteView(block).subspan(p, static_cast<std::size_t>(n));
    cursor = p + static_cast<std::size_t>(n);
    return true;
  }
  return false;
}

std::optional<QuickField> next_quick_field(const Block& block, std::size_t& cursor) {
  QuickField f;
  if (!read_quick_field(block, cursor, f)) return std::nullopt;
  return f;
}

std::expected<std::optional<qxd::FieldView>, FieldError> next_field_view(const Block& block,
                                                                         std::size_t& cursor) {
  if (cursor >= block.size() || block[cursor] != 'd') return std::optional<qxd::FieldView>{};
  const base::ByteView data(block);
  std::size_t at = cursor;
  auto name = qxd::read_value_view(data, at);
  if (!name) return std::unexpected(FieldError{FieldError::Fault::Parse, name.error().display()});
  auto text = name->text();
  if (name->kind() != qxd::Kind::d || !text) return std::unexpected(FieldError{FieldError::Fault::BadName, {}});
  const std::size_t value_at = at;
  auto value = qxd::read_value_view(data, at);
  if (!value) return std::unexpected(FieldError{FieldError::Fault::Parse, value.error().display()});
  cursor = at;
  return std::optional<qxd::FieldView>{qxd::FieldView{*text, 1, *value, qxd::ValueCursor(data, value_at, at)}};
}

std::expected<std::optional<Field>, FieldError> next_field(const Block& block,
                                                           std::size_t& cursor) {
  auto f = next_field_view(block, cursor);
  if (!f) return std::unexpected(std::move(f.error()));
  if (!*f) return std::optional<Field>{};
  return std::optional<Field>{Field{std::string((*f)->name), (*f)->first.to_value()}};
}

std::expected<std::optional<qxd::FieldView>, std::string> BlockFields::next() {
  auto f = next_field_view(block_, at_);
  if (f) return *f;
  if (f.error().fault == FieldError::Fault::BadName) return std::unexpected(std::string("expected field name"));
  return std::unexpected(base::format("qxd parse: {}", f.error().parse_text));
}

std::expected<std::uint64_t, qxd::ValueFault> BlockUnsignedCodec::read(const qxd::ValueView& v) {
  auto n = v.unsigned64();
  if (!n) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
  return *n;
}

std::expected<Seal, qxd::ValueFault> BlockHashCodec::read(const qxd::ValueView& v) {
  auto h = v.bytes(qxd::Kind::hp);
  if (!h) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
  if (h->size() != 32) return std::unexpected(qxd::ValueFault{qxd::ReadFault::wrong_length, h->size(), 32});
  Seal out;
  std::memcpy(out.data(), h->data(), 32);
  return out;
}

std::expected<std::int64_t, qxd::ValueFault> BlockTimeCodec::read(const qxd::ValueView& v) {
  auto t = v.time();
  auto ticks = t ? t->e6_ticks() : std::nullopt;
  if (!ticks) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
  return *ticks;
}

std::expected<std::uint8_t, qxd::ValueFault> RingExponentCodec::read(const qxd::ValueView& v) {
  auto n = BlockUnsignedCodec::read(v);
  if (!n) return std::unexpected(n.error());
  if (*n > 0xFF) return std::unexpected(qxd::ValueFault{qxd::ReadFault::out_of_range, *n, 0xFF});
  return static_cast<std::uint8_t>(*n);
}

std::string header_block_fault(std::string_view prefix, const qxd::RecordFault& f) {
  if (!f.missing && f.value.fault == qxd::ReadFault::wrong_length) {
    return base::format("hash length {} != 32", f.value.found);
  }
  if (!f.missing && f.value.fault == qxd::ReadFault::out_of_range) {
    return base::format("{}insane ring exponent {}", prefix, f.value.found);
  }
  return base::format("{}missing {}", prefix, f.field);
}

std::optional<std::uint64_t> unsigned_of(const qxd::QxdType& value) {
  switch (value.kind()) {
    case qxd::Kind::u0:
    case qxd::Kind::u:
    case qxd::Kind::u3:
    case qxd::Kind::u4:
    case qxd::Kind::u5:
    case qxd::Kind::u6:
      return value.as_u64();
    case qxd::Kind::u7: {
      const qxd::u128* v = value.get_if<qxd::u128>();
      if (!v || (*v >> 64) != 0) return std::nullopt;
      return static_cast<std::uint64_t>(*v);
    }
    default:
      return std::nullopt;
  }
}

const base::Bytes* hash_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::hp) return nullptr;
  return value.bytes_payload();
}

const base::Bytes* wrapped_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::v) return nullptr;
  const qxd::Wrapped* w = value.get_if<qxd::Wrapped>();
  return w ? &w->bytes : nullptr;
}

const std::string* identifier_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::d) return nullptr;
  return value.text_payload();
}

Seal to_seal(const base::Bytes& bytes) {
  Seal s{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), s.size()), s.begin());
  return s;
}

}  // namespace belmistrad
