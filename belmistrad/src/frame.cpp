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

// The text of a well-formed `d` value at `at` (advanced past it), as the value
// reader reads it; nothing, `at` unmoved, when it is not one.
std::optional<std::string_view> quick_identifier(const Block& block, std::size_t& at) {
  if (at >= block.size() || block[at] != 'd') return std::nullopt;
  std::size_t p = at + 1;
  auto n = qxd::read_ewe(base::ByteView(block), p);
  if (!n || *n > block.size() - p) return std::nullopt;
  const std::uint8_t* text = block.data() + p;
  if (std::any_of(text, text + *n, [](std::uint8_t c) { return c >= 0x80; })) return std::nullopt;
  at = p + static_cast<std::size_t>(*n);
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(*n));
}

}  // namespace

std::optional<HashField> next_hash_field(const Block& block, std::size_t& cursor) {
  std::size_t at = cursor;
  auto name = quick_identifier(block, at);
  if (!name || block.size() - at < 2 || block[at] != 'h' || block[at + 1] != 'p') return std::nullopt;
  at += 2;
  auto len = qxd::read_ewe(base::ByteView(block), at);
  // The stored length is one less than the byte count.
  if (!len || *len != 31 || block.size() - at < 32) return std::nullopt;
  HashField f{*name, {}};
  std::memcpy(f.hash.data(), block.data() + at, 32);
  cursor = at + 32;
  return f;
}

std::expected<std::optional<Field>, FieldError> next_field(const Block& block,
                                                           std::size_t& cursor) {
  if (cursor >= block.size() || block[cursor] != 'd') return std::optional<Field>{};
  std::size_t at = cursor;
  if (auto quick = quick_identifier(block, at)) {
    std::string name(*quick);
    auto value = parse_value(block, at);
    if (!value) return std::unexpected(FieldError{FieldError::Fault::Parse, value.error().display()});
    cursor = at;
    return std::optional<Field>{Field{std::move(name), std::move(*value)}};
  }
  auto name = parse_value(block, at);
  if (!name) return std::unexpected(FieldError{FieldError::Fault::Parse, name.error().display()});
  const std::string* text = identifier_of(*name);
  if (!text) return std::unexpected(FieldError{FieldError::Fault::BadName, {}});
  auto value = parse_value(block, at);
  if (!value) return std::unexpected(FieldError{FieldError::Fault::Parse, value.error().display()});
  cursor = at;
  return std::optional<Field>{Field{*text, std::move(*value)}};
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

std::optional<std::int64_t> time_of(const qxd::QxdType& value) {
  if (value.kind() != qxd::Kind::e) return std::nullopt;
  const qxd::OrvenTime* t = value.get_if<qxd::OrvenTime>();
  if (!t || t->backing() != qxd::OrvenTime::Backing::e6) return std::nullopt;
  return t->as_e6();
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
