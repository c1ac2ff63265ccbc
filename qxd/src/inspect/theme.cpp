/*
 * Holds the shared inspector theme and picks a marker colour from a theme by kind. marker_colour
 * tries a fixed switch first and then, for byte-shaped kinds, the first letter of the marker; a
 * kind that matches neither gets no colour, which the caller has to handle.
 */
#include "qxd/inspect/theme.hpp"

#include "qxd/inspect/spans.hpp"

namespace qxd {

const InspectorTheme& inspector_theme() {
  // Built on the first call and shared from then on; the language makes this initialisation
  // thread-safe.
  static const InspectorTheme theme = InspectorTheme::defaults();
  return theme;
}

std::optional<Rgb> marker_colour(const InspectorTheme& t, Kind k) {
  switch (k) {
    case Kind::e: return t.time_mark;
    case Kind::o: case Kind::b: case Kind::l: case Kind::n: case Kind::z: case Kind::y:
    case Kind::u: case Kind::u0: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6: case Kind::u7:
    case Kind::na: case Kind::nh: case Kind::ni: case Kind::nj: case Kind::nc: case Kind::nm: case Kind::np:
    case Kind::ns: case Kind::nu: case Kind::nn:
    case Kind::wa:
      return t.count_mark;
    case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6: case Kind::i7:
      return t.signed_mark;
    case Kind::f5: case Kind::f6: return t.float_mark;
    case Kind::d: case Kind::x: case Kind::a: return t.text_mark;
    case Kind::v: case Kind::t_u3: return t.wrapped_mark;
    case Kind::op: return t.punctuation;
    // Kinds without a case go on to the marker test, so a new byte kind with a fitting first
    // letter needs no case.
    default: break;
  }
  // Hash, signature, key and MAC kinds: the byte-valued kinds whose markers start h, g, k or m.
  if (kind_shape(k) == Shape::bytes) {
    char first = kind_info(k).marker.front();
    if (first == 'h' || first == 'g' || first == 'k' || first == 'm') return t.crypto_mark;
  }
  return std::nullopt;
}

void append_rgb_text(std::string& out, std::string_view text, Rgb c) { append_styled_rgb(out, text, c); }

std::string rgb_text(std::string_view text, Rgb colour) {
  std::string out;
  append_rgb_text(out, text, colour);
  return out;
}

}  // namespace qxd
