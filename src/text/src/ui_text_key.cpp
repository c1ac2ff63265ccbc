// Run-time construction and typed access of interface-text keys.

#include "qorvat/text/ui_text_key.hpp"

#include "base/fatal.hpp"

namespace qorvat::text {

// Turns a key number and a list of arguments into a key only when they match that number's
// signature string, which holds one kind character per argument. The id is tested before it
// indexes the signature table, and the counts before the kinds are compared position by position;
// a failed test yields nullopt. The typed readers all go through checked, which tests position and
// kind again before a value is read.
std::optional<UiTextKey> UiTextKey::make(std::uint16_t id, std::span<const UiArg> args) {
  if (id >= kUiTextKeyCount) return std::nullopt;
  std::string_view signature = kUiTextSignatures[id];
  if (args.size() != signature.size()) return std::nullopt;
  UiTextKey key(id);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (static_cast<char>(args[i].kind()) != signature[i]) return std::nullopt;
    key.args_[i] = args[i];
  }
  key.count_ = static_cast<std::uint8_t>(args.size());
  return key;
}

// The position is tested before args_ is read, and the returned reference points into this key.
const UiArg& UiTextKey::checked(std::size_t i, UiArgKind kind) const {
  // Keys are only built through signature-checked constructors.
  base::ensure(i < count_ && args_[i].kind() == kind, "UiTextKey: parameter kind mismatch");
  return args_[i];
}

std::string_view UiTextKey::text(std::size_t i) const {
  return checked(i, UiArgKind::Text).text_value();
}

std::optional<std::string_view> UiTextKey::optional_text(std::size_t i) const {
  const UiArg& a = checked(i, UiArgKind::OptionalText);
  // Here bits() tells presence, so a text that was given but is empty still comes back as a text,
  // not as nullopt.
  if (!a.bits()) return std::nullopt;
  return a.text_value();
}

bool UiTextKey::flag(std::size_t i) const { return checked(i, UiArgKind::Flag).bits() != 0; }

std::uint8_t UiTextKey::enumeration(std::size_t i) const {
  return static_cast<std::uint8_t>(checked(i, UiArgKind::Enumeration).bits());
}

std::uint32_t UiTextKey::u32(std::size_t i) const {
  return static_cast<std::uint32_t>(checked(i, UiArgKind::U32).bits());
}

std::int32_t UiTextKey::i32(std::size_t i) const {
  // The narrowing keeps the low 32 bits: 0xFFFFFFFFFFFFFFF4 reads back as -12.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(checked(i, UiArgKind::I32).bits()));
}

std::uint64_t UiTextKey::u64(std::size_t i) const { return checked(i, UiArgKind::U64).bits(); }

std::int64_t UiTextKey::i64(std::size_t i) const {
  return static_cast<std::int64_t>(checked(i, UiArgKind::I64).bits());
}

}  // namespace qorvat::text
