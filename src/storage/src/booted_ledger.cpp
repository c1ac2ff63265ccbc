/*
 * Turns ledger rows into a document with one "booted" section per row, and reads such rows back
 * one at a time. The decoder walks sections that are already parsed, from a cursor the caller
 * keeps, so repeated calls yield successive rows until none is left. Sections with another name,
 * or with a missing or unusable field, are passed over without an error.
 */
#include "qorvat/storage/booted_ledger.hpp"

#include <cstring>
#include <limits>

#include "qxd/builder.hpp"

namespace qorvat::storage {

namespace {

using qxd::Kind;
using qxd::QxdType;

const QxdType* first_value(const qxd::QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    // The first field of this name decides, even when it is empty; a later one is not looked at.
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

std::optional<std::array<std::uint8_t, 32>> hash32(const QxdType* v) {
  if (!v || v->kind() != Kind::hb) return std::nullopt;
  const base::Bytes& b = *v->bytes_payload();
  if (b.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  std::memcpy(out.data(), b.data(), 32);
  return out;
}

// An e6 time, a signed integer, or an unsigned integer that fits a signed 64-bit.
std::optional<std::int64_t> when(const QxdType* v) {
  if (!v) return std::nullopt;
  switch (v->kind()) {
    case Kind::e: {
      const auto* t = v->get_if<qxd::OrvenTime>();
      if (t->backing() != qxd::OrvenTime::Backing::e6) return std::nullopt;
      return t->as_e6();
    }
    case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      return v->as_i64();
    case Kind::u: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6: {
      auto u = v->as_u64();
      // From 2^63 up the cast would turn negative, so such a value counts as no time and its row
      // is skipped.
      if (!u || *u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(*u);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<BootedRow> decode_booted_ledger(std::span<const qxd::QxdSection> sections, std::size_t& cursor) {
  while (cursor < sections.size()) {
    // The cursor moves before any check, so the next call resumes after the returned row and
    // skipped sections are not visited twice.
    const qxd::QxdSection& s = sections[cursor++];
    if (s.name != "booted") continue;
    auto hp = hash32(first_value(s, "hp"));
    auto pid = hash32(first_value(s, "pid"));
    auto at = when(first_value(s, "at"));
    if (hp && pid && at) return BootedRow{*hp, *pid, *at};
  }
  return std::nullopt;
}

std::expected<base::Bytes, std::string> encode_booted_ledger(std::span<const BootedRow> rows) {
  qxd::QxdBuilder builder;
  for (const BootedRow& row : rows) {
    qxd::QxdSection section("booted");
    section.add_value("hp", QxdType::bytes(Kind::hb, base::Bytes(row.hp.begin(), row.hp.end())));
    section.add_value("pid", QxdType::bytes(Kind::hb, base::Bytes(row.pid.begin(), row.pid.end())));
    section.add_value("at", QxdType::i(row.at));
    builder.add_section(std::move(section));
  }
  return builder.build();
}

}  // namespace qorvat::storage
