#include "qorvat/network/wire/frame_fields.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdType;

namespace {

// The raw bytes "cs" and "wc" accept.
std::optional<base::Bytes> raw_bytes_of(const QxdType& v) {
  static constexpr Kind kByteKinds[] = {Kind::hp, Kind::hb, Kind::hs, Kind::hm, Kind::hg, Kind::hc, Kind::hk,
                                        Kind::hP, Kind::hR, Kind::hI, Kind::hV, Kind::ge, Kind::gm, Kind::gp,
                                        Kind::gd, Kind::gs, Kind::gf, Kind::ke, Kind::kx, Kind::kc, Kind::ka,
                                        Kind::kvf, Kind::kvs};
  if (std::find(std::begin(kByteKinds), std::end(kByteKinds), v.kind()) != std::end(kByteKinds)) {
    if (const base::Bytes* b = v.bytes_payload()) return *b;
    return std::nullopt;
  }
  if (v.kind() == Kind::v) {
    if (const auto* w = v.get_if<qxd::Wrapped>()) return w->bytes;
    return std::nullopt;
  }
  if (v.kind() == Kind::v_u3) {
    const auto* vec = v.get_if<qxd::Vector>();
    const auto* b = vec ? std::get_if<std::vector<std::uint8_t>>(&vec->data) : nullptr;
    if (b) return *b;
    return std::nullopt;
  }
  if (const auto* b = qxd::byte_string_of(v)) return *b;
  return std::nullopt;
}

std::optional<Key32> exact32(const QxdType& v, Kind kind) { return qxd::bytes32_of(v, kind); }

FieldValue read_value(const QxdType& v, FieldRule rule) {
  switch (rule) {
    case FieldRule::token:
      if (auto k = exact32(v, Kind::hg)) return *k;
      return {};
    case FieldRule::hash:
      if (auto k = exact32(v, Kind::hb)) return *k;
      return {};
    case FieldRule::data:
      if (const auto* b = qxd::byte_string_of(v)) return *b;
      return {};
    case FieldRule::u64:
      if (auto n = v.as_u64()) return *n;
      return {};
    case FieldRule::u32:
      if (auto n = v.as_u64(); n && *n <= 0xFFFF'FFFFu) return *n;
      return {};
    case FieldRule::u32_low:
      if (auto n = v.as_u64()) return std::uint64_t{static_cast<std::uint32_t>(*n)};
      return {};
    case FieldRule::u8_or_zero:
      if (auto n = v.as_u64()) return *n < 256 ? *n : std::uint64_t{0};
      return {};
    case FieldRule::time:
      if (auto t = e6_ticks(v)) return *t;
      return {};
    case FieldRule::integer_time:
      if (auto t = integer_ticks(v)) return *t;
      return {};
    case FieldRule::raw_bytes:
      if (auto b = raw_bytes_of(v)) return std::move(*b);
      return {};
    case FieldRule::raw32:
      if (auto b = raw_bytes_of(v); b && b->size() == 32) {
        Key32 k;
        std::copy(b->begin(), b->end(), k.begin());
        return k;
      }
      return {};
    case FieldRule::hr_bytes:
      if (const base::Bytes* b = bytes_of_kinds(&v, {Kind::hR})) return *b;
      return {};
    case FieldRule::hb_hr_bytes:
      if (const base::Bytes* b = bytes_of_kinds(&v, {Kind::hb, Kind::hR})) return *b;
      return {};
    case FieldRule::u32_list: break;
  }
  return {};
}

std::vector<std::uint32_t> u32_list(std::span<const qxd::QxdField> fields, std::string_view key) {
  std::vector<std::uint32_t> out;
  for (const auto& f : fields) {
    if (f.name != key) continue;
    for (const QxdType& v : f.values)
      if (auto n = v.as_u64(); n && *n <= 0xFFFF'FFFFu) out.push_back(static_cast<std::uint32_t>(*n));
  }
  return out;
}

}  // namespace

std::optional<std::uint64_t> FrameFields::opt_number(std::size_t i) const {
  if (const auto* n = std::get_if<std::uint64_t>(&values[i])) return *n;
  return std::nullopt;
}

std::optional<Key32> FrameFields::opt_key(std::size_t i) const {
  if (const auto* k = std::get_if<Key32>(&values[i])) return *k;
  return std::nullopt;
}

std::optional<base::Bytes> FrameFields::take_opt_bytes(std::size_t i) {
  if (auto* b = std::get_if<base::Bytes>(&values[i])) return std::move(*b);
  return std::nullopt;
}

std::expected<std::vector<FieldValue>, WireError> read_fields(std::string_view section,
                                                              std::span<const qxd::QxdField> fields,
                                                              std::span<const FieldSpec> specs) {
  std::vector<FieldValue> out;
  out.reserve(specs.size());
  for (const FieldSpec& spec : specs) {
    if (spec.rule == FieldRule::u32_list) {
      out.emplace_back(u32_list(fields, spec.key));
      continue;
    }
    const QxdType* v = first_value(fields, spec.key);
    FieldValue value = v ? read_value(*v, spec.rule) : FieldValue{};
    if (spec.required && std::holds_alternative<std::monostate>(value)) {
      std::string text = spec.text.empty() ? base::format("{} missing {}", section, spec.key) : std::string(spec.text);
      return std::unexpected(malformed(std::move(text)));
    }
    out.push_back(std::move(value));
  }
  return out;
}

std::expected<FrameFields, WireError> read_frame(std::string_view name, std::span<const FieldSpec> specs,
                                                 base::ByteView doc) {
  auto env = open_envelope(name, doc);
  if (!env) return std::unexpected(std::move(env.error()));
  auto values = read_fields(name, env->section.fields, specs);
  if (!values) return std::unexpected(std::move(values.error()));
  return FrameFields{std::move(*env), std::move(*values)};
}

}  // namespace qorvat::network::wire
