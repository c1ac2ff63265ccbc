/*
 * Pulls single values out of a parsed header as fixed-size arrays or an integer, and turns a
 * mismatch into a short error text. The byte getters share one length-checking template, so an
 * absent slot, a failed read and a wrong length all give the same message. The field search stands
 * apart and walks a list through a cursor that the caller keeps.
 */
#include "qxd/header_checks.hpp"

#include <algorithm>

namespace qxd {

namespace {

template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, std::string> exact(const ValueView* v, Kind kind, const char* error) {
  auto b = v ? v->bytes(kind) : std::unexpected(ReadFault::wrong_kind);
  if (!b || b->size() != N) return std::unexpected(std::string(error));
  std::array<std::uint8_t, N> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

const ValueView* opt(const std::optional<ValueView>& v) { return v ? &*v : nullptr; }

}  // namespace

std::expected<std::int64_t, std::string> header_timestamp(const QxdHeader& h) {
  // An absent time takes the same error path as a failed read, and a time with any other backing
  // is refused, not converted.
  auto t = h.creation_time ? h.creation_time->time() : std::unexpected(ReadFault::wrong_kind);
  if (!t || t->backing() != OrvenTime::Backing::e6) return std::unexpected(std::string("invalid header timestamp"));
  return t->as_e6();
}

std::expected<std::array<std::uint8_t, 32>, std::string> header_signer_pubkey(const QxdHeader& h) {
  return exact<32>(opt(h.signer_pubkey), Kind::ke, "invalid or missing header signer pubkey");
}

std::expected<std::array<std::uint8_t, 32>, std::string> header_provenance_hash(const QxdHeader& h) {
  return exact<32>(&h.provenance_hash, Kind::hp, "invalid or missing header provenance hash");
}

std::expected<std::array<std::uint8_t, 64>, std::string> header_signature(const QxdHeader& h) {
  return exact<64>(opt(h.signature), Kind::ge, "invalid or missing header signature");
}

const QxdField* find_obs_field(std::span<const QxdField> fields, std::size_t& cursor) {
  while (cursor < fields.size()) {
    // The cursor moves before the name test, so the call after a match resumes behind it: a match
    // at index 2 leaves the cursor at 3.
    const QxdField& f = fields[cursor++];
    if (f.name == "obs") return &f;
  }
  return nullptr;
}

}  // namespace qxd
