/*
 * Renders a QxdError as text in two forms: a message to read and a debug form that names the
 * variant and its details. Both switch on variant_, which decides whether a_, b_ or text_ carries
 * those details. The message is built by appending to a caller's string, and the overload that
 * returns a string wraps that.
 */
#include "qxd/error.hpp"

#include "base/format.hpp"
#include "qxd/debug_text.hpp"

namespace qxd {

void QxdError::display(std::string& out) const {
  switch (variant_) {
    case Variant::UnexpectedEof:
      out += base::format("Unexpected end of file: expected {} bytes, got {}", a_, b_);
      return;
    case Variant::InvalidSizeMarker:
      out += base::format("Invalid size marker: {}", a_);
      return;
    case Variant::InvalidTypeMarker:
      out += "Invalid type marker: ";
      // a_ is a code point here: 113 shows as "q" in the message and as InvalidTypeMarker(113) in
      // the debug form.
      append_utf8(out, static_cast<char32_t>(a_));
      return;
    case Variant::ValueOutOfRange: out += "Value out of range for target type"; return;
    case Variant::InvalidInclusive: out += "Invalid inclusive encoding"; return;
    case Variant::InvalidTensor:
      out += "Invalid tensor: ";
      out += text_;
      return;
    case Variant::InvalidMopelt:
      out += base::format("Invalid Mopelt type: F{}E{}", a_, b_);
      return;
    case Variant::Other:
    case Variant::UnexpectedEofMsg:
    case Variant::InvalidDataMsg:
    case Variant::Unsupported: out += text_; return;
  }
}

std::string QxdError::display() const {
  std::string s;
  display(s);
  return s;
}

std::string QxdError::debug() const {
  // Indexed by the variant's numeric value, so the names must stay in the order of those values.
  static constexpr const char* names[] = {
      "UnexpectedEof", "InvalidSizeMarker", "InvalidTypeMarker", "ValueOutOfRange",
      "InvalidInclusive", "InvalidTensor", "InvalidMopelt", "Other",
      "UnexpectedEofMsg", "InvalidDataMsg", "Unsupported"};
  std::string s = names[static_cast<std::size_t>(variant_)];
  switch (variant_) {
    case Variant::UnexpectedEof:
      s += base::format(" { expected: {}, got: {} }", a_, b_);
      break;
    case Variant::InvalidMopelt:
      s += base::format(" { f: {}, e: {} }", a_, b_);
      break;
    case Variant::InvalidSizeMarker:
    case Variant::InvalidTypeMarker:
      s += base::format("({})", a_);
      break;
    case Variant::ValueOutOfRange:
    case Variant::InvalidInclusive: break;
    // The variants left carry only text_; one that carries numbers needs its own case above.
    default:
      s += '(';
      append_debug_str(s, text_);
      s += ')';
  }
  return s;
}

}  // namespace qxd
