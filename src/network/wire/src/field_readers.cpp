/*
 * Looks up typed values in a section's fields. gather_fields flattens the fields to name and first
 * value, and the read_ functions pick from that list. Those returning expected serve required
 * fields and say what was wrong, while those returning optional give nothing for absent and
 * unusable values alike. first_value and find_u64 work on the raw fields instead.
 */
#include "qorvat/network/wire/field_readers.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

using qxd::Kind;
using qxd::QxdType;

namespace {

// The fixed-size byte readers: the first pair of the key must be one of `kinds`
// and `N` bytes long.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, WireError> exact_bytes(const Gathered& g, std::string_view key,
                                                                   std::initializer_list<Kind> kinds,
                                                                   std::string_view missing, std::string_view size) {
  // Two errors are kept apart: an absent key or wrong kind uses the missing text, and a right kind
  // of the wrong length uses the size text.
  const base::Bytes* b = bytes_of_kinds(first_pair(g, key), kinds);
  if (!b) return std::unexpected(malformed(base::format(missing, key)));
  if (b->size() != N) return std::unexpected(malformed(base::format(size, key)));
  std::array<std::uint8_t, N> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

}  // namespace

// Accepts a null v, so lookups can be passed straight in. The result points into v and lives no
// longer than it does.
const base::Bytes* bytes_of_kinds(const QxdType* v, std::initializer_list<Kind> kinds) {
  if (!v || std::find(kinds.begin(), kinds.end(), v->kind()) == kinds.end()) return nullptr;
  return v->bytes_payload();
}

// The first entry of the name wins whatever its kind, so a bad first value isn't rescued by a good
// later one.
const QxdType* first_pair(const Gathered& g, std::string_view key) {
  for (const auto& f : g)
    if (f.name == key) return f.value;
  return nullptr;
}

Gathered gather_fields(std::span<const qxd::QxdField> fields) {
  Gathered out;
  out.reserve(fields.size());
  // Fields without values are dropped, so f.value is never null in the list. The entries point
  // into the fields, which must outlive the result.
  for (const auto& f : fields)
    if (!f.values.empty()) out.push_back({f.name, &f.values.front()});
  return out;
}

std::expected<Key32, WireError> read_token_field(const Gathered& g, std::string_view key) {
  return exact_bytes<32>(g, key, {Kind::hg}, "Missing or invalid spaghetti hash: {}", "Spaghetti hash {} must be 32 bytes");
}

std::expected<Key32, WireError> read_pubkey_field(const Gathered& g, std::string_view key) {
  return exact_bytes<32>(g, key, {Kind::ke}, "Missing or invalid pubkey: {}", "Pubkey {} must be 32 bytes");
}

std::expected<Key32, WireError> read_hash_field(const Gathered& g, std::string_view key) {
  return exact_bytes<32>(g, key, {Kind::hb, Kind::hP}, "Missing or invalid hash: {}", "Hash {} must be 32 bytes");
}

std::expected<Key32, WireError> read_lane_field(const Gathered& g) {
  return exact_bytes<32>(g, "lane", {Kind::hb}, "Missing or invalid hash: {}", "{} must be 32 bytes");
}

// Takes the previous hash as either hp or hb, whereas the lane must be hb.
std::expected<Key32, WireError> read_prev_field(const Gathered& g) {
  return exact_bytes<32>(g, "prev", {Kind::hp, Kind::hb}, "Missing or invalid provenance hash: {}",
                         "Provenance hash {} must be 32 bytes");
}

std::expected<base::Bytes, WireError> read_data_field(const Gathered& g) {
  const QxdType* v = first_pair(g, "data");
  const auto* bytes = v ? qxd::byte_string_of(*v) : nullptr;
  if (!bytes) return std::unexpected(malformed("Missing or invalid data: data"));
  return *bytes;
}

std::expected<std::int64_t, WireError> read_time_field(const Gathered& g) {
  const QxdType* v = first_pair(g, "time");
  const qxd::OrvenTime* t = v ? v->get_if<qxd::OrvenTime>() : nullptr;
  // A time without an e6 tick count is refused just like a missing one.
  auto ticks = t ? t->e6_ticks() : std::nullopt;
  if (!ticks) return std::unexpected(malformed("Missing or invalid orven time: time"));
  return *ticks;
}

std::optional<std::uint32_t> read_era_field(const Gathered& g) {
  const QxdType* v = first_pair(g, "era");
  auto n = v ? v->as_u64() : std::nullopt;
  // Too large a number counts as no era and isn't cut to 32 bits: 4294967295 is kept, while
  // 4294967296 gives nothing.
  if (!n || *n > 0xFFFF'FFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::optional<SocketAddr> read_obs_field(const Gathered& g) {
  const base::Bytes* b = bytes_of_kinds(first_pair(g, "obs"), {Kind::hb});
  return b ? decode_socket_addr(*b) : std::nullopt;
}

// Unlike first_pair, this goes on past entries of another kind or with empty text and takes the
// first usable name.
std::optional<std::string> read_name_field(const Gathered& g) {
  for (const auto& f : g) {
    if (f.name != "name" || f.value->kind() != Kind::x) continue;
    const std::string* s = f.value->text_payload();
    if (s && !s->empty()) return *s;
  }
  return std::nullopt;
}

std::optional<Sig64> read_apin_field(const Gathered& g) {
  for (const auto& f : g) {
    if (f.name != "apin") continue;
    const base::Bytes* b = bytes_of_kinds(f.value, {Kind::hR});
    // A signature of the wrong kind or length is passed over, so a later "apin" can still be
    // found.
    if (!b || b->size() != 64) continue;
    Sig64 out;
    std::copy(b->begin(), b->end(), out.begin());
    return out;
  }
  return std::nullopt;
}

std::optional<base::Bytes> read_enc_field(const Gathered& g) {
  for (const auto& f : g)
    if (f.name == "enc")
      if (const auto* b = qxd::byte_string_of(*f.value)) return *b;
  return std::nullopt;
}

// An empty first field of the name gives null and ends the search, whereas gather_fields would
// have let a later one through.
const QxdType* first_value(std::span<const qxd::QxdField> fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.name == key) return f.values.empty() ? nullptr : &f.values.front();
  return nullptr;
}

std::optional<std::uint64_t> find_u64(std::span<const qxd::QxdField> fields, std::string_view key) {
  const QxdType* v = first_value(fields, key);
  return v ? v->as_u64() : std::nullopt;
}

}  // namespace qorvat::network::wire
