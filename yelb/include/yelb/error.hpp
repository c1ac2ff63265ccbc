#pragma once
// YelbError: the storage service's error, one of five kinds, shown with a fixed
// prefix before its own text.

#include <cstdint>
#include <string>

namespace yelb {

struct YelbError {
  enum class Kind : std::uint8_t { Io, Crypto, Parse, Vault, InUse };

  Kind kind = Kind::Vault;
  std::string text;

  static YelbError io(std::string t) { return {Kind::Io, std::move(t)}; }
  static YelbError crypto(std::string t) { return {Kind::Crypto, std::move(t)}; }
  static YelbError parse(std::string t) { return {Kind::Parse, std::move(t)}; }
  static YelbError vault(std::string t) { return {Kind::Vault, std::move(t)}; }
  // Another writer holds the vault's files.
  static YelbError in_use(std::string t) { return {Kind::InUse, std::move(t)}; }

  friend bool operator==(const YelbError&, const YelbError&) = default;
};

// "IO: ", "Crypto: ", "Parse: ", "Vault: " or "In use: " followed by the error's text.
std::string yelb_error_fmt(const YelbError& e);

inline void to_text(std::string& out, const YelbError& e) { out += yelb_error_fmt(e); }

// Texts every caller may meet.
inline constexpr const char* kThreadGone = "vault thread gone";
inline constexpr const char* kIdentityNotSet =
    "identity not set \xE2\x80\x94 pre-attest entries use the *_device methods";

}  // namespace yelb
