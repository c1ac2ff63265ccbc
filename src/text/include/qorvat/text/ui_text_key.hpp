#pragma once
// UiTextKey: which interface text to show (a key number 0 to 638, shared by
// every language table) and the up to five parameters put into it. Texts are
// borrowed: the caller keeps them alive while the text is looked up.
//
//   ui_text(ui_key<80>(peer_count))          // "{count} peers"
//   ui_text(ui_key<70>(error_message))       // "error: {t}"
//
// ui_key<N> checks the number and kinds of parameters against the key's
// signature at compile time; UiTextKey::make checks them at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "qorvat/text/ui_text_signatures.hpp"

namespace qorvat::text {

enum class UiArgKind : char {
  Text = 't',
  OptionalText = 'o',
  Flag = 'f',
  Enumeration = 'e',
  U32 = 'u',
  I32 = 'i',
  U64 = 'q',
  I64 = 'l',
};

// One parameter of a key.
class UiArg {
 public:
  static constexpr UiArg text(std::string_view t) { return UiArg(UiArgKind::Text, t, 1); }
  static constexpr UiArg optional_text(std::optional<std::string_view> t) {
    return UiArg(UiArgKind::OptionalText, t.value_or(std::string_view{}), t.has_value());
  }
  static constexpr UiArg flag(bool b) { return UiArg(UiArgKind::Flag, {}, b); }
  static constexpr UiArg enumeration(std::uint8_t e) { return UiArg(UiArgKind::Enumeration, {}, e); }
  static constexpr UiArg u32(std::uint32_t n) { return UiArg(UiArgKind::U32, {}, n); }
  static constexpr UiArg i32(std::int32_t n) {
    return UiArg(UiArgKind::I32, {}, static_cast<std::uint64_t>(std::int64_t{n}));
  }
  static constexpr UiArg u64(std::uint64_t n) { return UiArg(UiArgKind::U64, {}, n); }
  static constexpr UiArg i64(std::int64_t n) {
    return UiArg(UiArgKind::I64, {}, static_cast<std::uint64_t>(n));
  }

  constexpr UiArg() = default;
  constexpr UiArgKind kind() const { return kind_; }
  constexpr std::string_view text_value() const { return text_; }
  constexpr std::uint64_t bits() const { return bits_; }

 private:
  constexpr UiArg(UiArgKind kind, std::string_view t, std::uint64_t bits)
      : kind_(kind), text_(t), bits_(bits) {}

  UiArgKind kind_ = UiArgKind::Flag;
  std::string_view text_;
  std::uint64_t bits_ = 0;
};

namespace detail {

template <class A>
constexpr bool is_enum_like = std::is_enum_v<std::remove_cvref_t<A>> ||
                              std::is_same_v<std::remove_cvref_t<A>, std::uint8_t>;
template <class A>
constexpr bool is_number = std::is_integral_v<std::remove_cvref_t<A>> &&
                           !std::is_same_v<std::remove_cvref_t<A>, bool>;

template <char Kind, class A>
constexpr UiArg make_ui_arg(A&& a) {
  if constexpr (Kind == 't') {
    static_assert(std::is_convertible_v<A, std::string_view>, "this parameter is a text");
    return UiArg::text(std::string_view(a));
  } else if constexpr (Kind == 'o') {
    static_assert(std::is_convertible_v<A, std::optional<std::string_view>>,
                  "this parameter is an optional text");
    return UiArg::optional_text(std::optional<std::string_view>(a));
  } else if constexpr (Kind == 'f') {
    static_assert(std::is_same_v<std::remove_cvref_t<A>, bool>, "this parameter is a flag");
    return UiArg::flag(a);
  } else if constexpr (Kind == 'e') {
    static_assert(is_enum_like<A> || is_number<A>, "this parameter is an enumeration");
    return UiArg::enumeration(static_cast<std::uint8_t>(a));
  } else if constexpr (Kind == 'u') {
    static_assert(is_number<A>, "this parameter is an unsigned 32-bit number");
    return UiArg::u32(static_cast<std::uint32_t>(a));
  } else if constexpr (Kind == 'i') {
    static_assert(is_number<A>, "this parameter is a signed 32-bit number");
    return UiArg::i32(static_cast<std::int32_t>(a));
  } else if constexpr (Kind == 'q') {
    static_assert(is_number<A>, "this parameter is an unsigned 64-bit number");
    return UiArg::u64(static_cast<std::uint64_t>(a));
  } else {
    static_assert(Kind == 'l' && is_number<A>, "this parameter is a signed 64-bit number");
    return UiArg::i64(static_cast<std::int64_t>(a));
  }
}

}  // namespace detail

class UiTextKey {
 public:
  static constexpr std::size_t kMaxArgs = 5;

  // Checked at compile time against the key's signature.
  template <std::uint16_t Id, class... A>
  static constexpr UiTextKey of(A&&... args) {
    static_assert(Id < kUiTextKeyCount, "no such interface text");
    static_assert(kUiTextSignatures[Id].size() == sizeof...(A),
                  "wrong number of parameters for this interface text");
    UiTextKey key(Id);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((key.args_[I] = detail::make_ui_arg<kUiTextSignatures[Id][I]>(std::forward<A>(args))), ...);
    }(std::index_sequence_for<A...>{});
    key.count_ = sizeof...(A);
    return key;
  }

  // Checked at run time: nothing when the key number is unknown or the
  // parameters do not match its signature.
  static std::optional<UiTextKey> make(std::uint16_t id, std::span<const UiArg> args);

  constexpr std::uint16_t id() const { return id_; }
  constexpr std::size_t arg_count() const { return count_; }
  constexpr const UiArg& arg(std::size_t i) const { return args_[i]; }

  // Typed parameter access for the text tables; the kind must match.
  std::string_view text(std::size_t i) const;
  std::optional<std::string_view> optional_text(std::size_t i) const;
  bool flag(std::size_t i) const;
  std::uint8_t enumeration(std::size_t i) const;
  std::uint32_t u32(std::size_t i) const;
  std::int32_t i32(std::size_t i) const;
  std::uint64_t u64(std::size_t i) const;
  std::int64_t i64(std::size_t i) const;

 private:
  explicit constexpr UiTextKey(std::uint16_t id) : id_(id) {}
  const UiArg& checked(std::size_t i, UiArgKind kind) const;

  std::uint16_t id_;
  std::uint8_t count_ = 0;
  UiArg args_[kMaxArgs];
};

template <std::uint16_t Id, class... A>
constexpr UiTextKey ui_key(A&&... args) {
  return UiTextKey::of<Id>(std::forward<A>(args)...);
}

}  // namespace qorvat::text
