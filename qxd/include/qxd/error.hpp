/*
 * Carries one reader error as a tag plus two number slots and a text, which the variants share
 * instead of each having storage of its own. The static factories set the tag and fill only the
 * slots that variant uses, leaving the rest zero or empty. Callers should look at variant() before
 * reading a payload, since the accessors return the raw slots without checking the tag.
 */
#pragma once
// QxdError: the value reader's errors, eleven variants with display and debug texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qxd {

class QxdError {
 public:
  enum class Variant : std::uint8_t {
    UnexpectedEof,     // {expected, got}
    InvalidSizeMarker, // byte
    InvalidTypeMarker, // byte
    ValueOutOfRange,
    InvalidInclusive,
    InvalidTensor,     // text
    InvalidMopelt,     // {f, e}
    Other,             // text
    UnexpectedEofMsg,  // text
    InvalidDataMsg,    // text
    Unsupported,       // text
  };

  static QxdError unexpected_eof(std::size_t expected, std::size_t got) {
    QxdError e(Variant::UnexpectedEof);
    e.a_ = expected;
    e.b_ = got;
    return e;
  }
  static QxdError invalid_size_marker(std::uint8_t byte) { return with_byte(Variant::InvalidSizeMarker, byte); }
  static QxdError invalid_type_marker(std::uint8_t byte) { return with_byte(Variant::InvalidTypeMarker, byte); }
  static QxdError value_out_of_range() { return QxdError(Variant::ValueOutOfRange); }
  static QxdError invalid_inclusive() { return QxdError(Variant::InvalidInclusive); }
  static QxdError invalid_tensor(std::string m) { return with_text(Variant::InvalidTensor, std::move(m)); }
  // f goes into the first slot and e into the second, so expected() returns f and got() returns e
  // for this variant.
  static QxdError invalid_mopelt(std::uint8_t f, std::uint8_t e) {
    QxdError r(Variant::InvalidMopelt);
    r.a_ = f;
    r.b_ = e;
    return r;
  }
  static QxdError other(std::string m) { return with_text(Variant::Other, std::move(m)); }
  // Differs from unexpected_eof in tag and payload: this one holds only a text, so the two never
  // compare equal.
  static QxdError eof(std::string m) { return with_text(Variant::UnexpectedEofMsg, std::move(m)); }
  static QxdError invalid(std::string m) { return with_text(Variant::InvalidDataMsg, std::move(m)); }
  static QxdError unsupported(std::string m) { return with_text(Variant::Unsupported, std::move(m)); }

  Variant variant() const { return variant_; }
  // The message of the text variants (empty for the others).
  const std::string& message() const { return text_; }
  std::size_t expected() const { return a_; }
  std::size_t got() const { return b_; }
  // Keeps the low 8 bits of the first slot. That is exact for the marker variants, which store a
  // single byte, but an UnexpectedEof expecting 300 bytes would give 44.
  std::uint8_t byte() const { return static_cast<std::uint8_t>(a_); }

  // "Unexpected end of file: expected 8 bytes, got 3", "Invalid size marker: 50", ...
  std::string display() const;
  void display(std::string& out) const;
  // UnexpectedEof { expected: 8, got: 3 }, InvalidSizeMarker(50), InvalidDataMsg("..."), ...
  std::string debug() const;

  // Compares the tag, both numbers and the text, so a factory that left a stray value in an unused
  // slot would make equal errors differ.
  friend bool operator==(const QxdError&, const QxdError&) = default;

 private:
  explicit QxdError(Variant v) : variant_(v) {}
  static QxdError with_byte(Variant v, std::uint8_t byte) {
    QxdError e(v);
    e.a_ = byte;
    return e;
  }
  static QxdError with_text(Variant v, std::string m) {
    QxdError e(v);
    e.text_ = std::move(m);
    return e;
  }

  Variant variant_;
  std::size_t a_ = 0;
  std::size_t b_ = 0;
  std::string text_;
};

// For base::format.
inline void to_text(std::string& out, const QxdError& e) { e.display(out); }

}  // namespace qxd
