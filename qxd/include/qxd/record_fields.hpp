#pragma once
// The rows of record tables: field_rule<&Record::member, Codec>(name, need) reads
// the field's value through the codec into the member and writes it back from it.
// A member of std::optional<T> is set when read and left out when empty. Codecs are
// types with `type`, `read(const ValueView&) -> expected<type, ValueFault>` and
// `write(const type&) -> QxdType`; the common ones are here, records add their own.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/record_table.hpp"

namespace qxd {

namespace detail {

template <class T>
struct member_of;
template <class R, class M>
struct member_of<M R::*> {
  using record = R;
  using type = M;
};

template <class T>
struct optional_of {
  using type = T;
  static constexpr bool is_optional = false;
};
template <class T>
struct optional_of<std::optional<T>> {
  using type = T;
  static constexpr bool is_optional = true;
};

// A codec that also reads straight into a member: for values a returned
// std::expected would carry through the stack in pieces (32-byte hashes).
template <class Codec>
concept reads_into = requires(const ValueView& v, typename Codec::type& out) {
  { Codec::read_into(v, out) } -> std::same_as<std::expected<void, ValueFault>>;
};

}  // namespace detail

// A row that reads only (for records whose writers build their fields
// themselves): the codec needs no `write`.
template <auto Member, class Codec>
constexpr FieldRule<typename detail::member_of<decltype(Member)>::record> reading_rule(std::string_view name,
                                                                                       FieldNeed need) {
  using Record = typename detail::member_of<decltype(Member)>::record;
  using M = typename detail::member_of<decltype(Member)>::type;
  static_assert(std::is_same_v<typename detail::optional_of<M>::type, typename Codec::type>,
                "the member holds what the codec reads");
  FieldRule<Record> rule;
  rule.name = name;
  rule.need = need;
  rule.read = [](const ValueView& v, Record& r) -> std::expected<void, ValueFault> {
    if constexpr (detail::reads_into<Codec>) {
      typename Codec::type got;
      if (auto ok = Codec::read_into(v, got); !ok) return ok;
      r.*Member = got;
    } else {
      auto got = Codec::read(v);
      if (!got) return std::unexpected(got.error());
      r.*Member = std::move(*got);
    }
    return {};
  };
  return rule;
}

template <auto Member, class Codec>
constexpr FieldRule<typename detail::member_of<decltype(Member)>::record> field_rule(std::string_view name,
                                                                                     FieldNeed need) {
  using Record = typename detail::member_of<decltype(Member)>::record;
  using M = typename detail::member_of<decltype(Member)>::type;
  FieldRule<Record> rule = reading_rule<Member, Codec>(name, need);
  rule.write = [](const Record& r, std::string_view field, FieldPairs& out) {
    if constexpr (detail::optional_of<M>::is_optional) {
      if (r.*Member) out.emplace_back(field, Codec::write(*(r.*Member)));
    } else {
      out.emplace_back(field, Codec::write(r.*Member));
    }
  };
  return rule;
}

// A field that may come many times, into a std::vector member: each one read
// through the codec is appended, and each element written as its own field.
template <auto Member, class Codec>
constexpr FieldRule<typename detail::member_of<decltype(Member)>::record> repeated_rule(std::string_view name,
                                                                                        FieldNeed need) {
  using Record = typename detail::member_of<decltype(Member)>::record;
  using M = typename detail::member_of<decltype(Member)>::type;
  static_assert(std::is_same_v<typename M::value_type, typename Codec::type>, "the member holds what the codec reads");
  FieldRule<Record> rule;
  rule.name = name;
  rule.need = need;
  rule.repeated = true;
  rule.read = [](const ValueView& v, Record& r) -> std::expected<void, ValueFault> {
    if constexpr (detail::reads_into<Codec>) {
      auto& all = r.*Member;
      if (auto ok = Codec::read_into(v, all.emplace_back()); !ok) {
        all.pop_back();
        return ok;
      }
    } else {
      auto got = Codec::read(v);
      if (!got) return std::unexpected(got.error());
      (r.*Member).push_back(std::move(*got));
    }
    return {};
  };
  rule.write = [](const Record& r, std::string_view field, FieldPairs& out) {
    for (const auto& element : r.*Member) out.emplace_back(field, Codec::write(element));
  };
  return rule;
}

// The same, only read: a field that older builds wrote and this one no longer does.
template <auto Member, class Codec>
constexpr FieldRule<typename detail::member_of<decltype(Member)>::record> read_only_rule(std::string_view name) {
  return reading_rule<Member, Codec>(name, FieldNeed::optional);
}

// A field that may come many times, each with several values: `read` takes one
// whole field into the record, `write` adds the record's fields with their values.
template <class Record>
constexpr FieldRule<Record> repeated_values_rule(
    std::string_view name, FieldNeed need, std::expected<void, ValueFault> (*read)(const FieldView&, Record&),
    void (*write)(const Record&, std::string_view, std::vector<FieldValues>&)) {
  FieldRule<Record> rule;
  rule.name = name;
  rule.need = need;
  rule.repeated = true;
  rule.read_field = read;
  rule.write_values = write;
  return rule;
}

inline ValueFault fault_of(ReadFault f) { return ValueFault{f, 0, 0}; }

// A byte array of `K` holding exactly 32 bytes.
template <Kind K>
struct Hash32Codec {
  using type = std::array<std::uint8_t, 32>;
  static std::expected<void, ValueFault> read_into(const ValueView& v, type& out) {
    auto b = v.bytes(K);
    if (!b) return std::unexpected(fault_of(b.error()));
    if (b->size() != 32) return std::unexpected(ValueFault{ReadFault::wrong_length, b->size(), 32});
    std::copy_n(b->begin(), 32, out.begin());
    return {};
  }
  static std::expected<type, ValueFault> read(const ValueView& v) {
    type out;
    if (auto ok = read_into(v, out); !ok) return std::unexpected(ok.error());
    return out;
  }
  static QxdType write(const type& h) { return QxdType::bytes(K, base::Bytes(h.begin(), h.end())); }
};

// What QxdType::as_u64 takes (o, n, u0, u3..u6), written as a `u`.
struct UnsignedCodec {
  using type = std::uint64_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto n = read_u64_or_count(v);
    if (!n) return std::unexpected(fault_of(n.error()));
    return *n;
  }
  static QxdType write(type n) { return QxdType::u(n); }
};

// The bytes of a `v` value of one algorithm byte, of exactly `Length` bytes unless
// it is 0, into any byte container.
template <std::uint8_t Algorithm, class Bytes = base::Bytes, std::size_t Length = 0>
struct WrappedCodec {
  using type = Bytes;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    auto w = v.wrapped();
    if (!w || w->algorithm != Algorithm) return std::unexpected(fault_of(ReadFault::wrong_kind));
    if (Length != 0 && w->bytes.size() != Length) {
      return std::unexpected(ValueFault{ReadFault::wrong_length, w->bytes.size(), Length});
    }
    return type(w->bytes.begin(), w->bytes.end());
  }
  static QxdType write(const type& b) { return QxdType::v(Algorithm, base::Bytes(b.begin(), b.end())); }
};

// A time written as e6 ticks and read as OrvenTime::e6_ticks, or from a value that
// is no time as QxdType::as_i64 reads it (records of older builds stored numbers).
struct E6OrIntegerTimeCodec {
  using type = std::int64_t;
  static std::expected<type, ValueFault> read(const ValueView& v) {
    if (v.kind() == Kind::e) {
      auto t = v.time();
      if (auto ticks = t ? t->e6_ticks() : std::nullopt) return *ticks;
      return std::unexpected(fault_of(ReadFault::wrong_kind));
    }
    auto n = read_i64_or_unsigned(v);
    if (!n) return std::unexpected(fault_of(n.error()));
    return *n;
  }
  static QxdType write(type ticks) { return QxdType::e(OrvenTime::e6(ticks)); }
};

}  // namespace qxd
