#pragma once
// The inspector's colours: one process-wide theme, built on first use and never
// changed, from which the inspection dump takes every colour it draws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qxd/kinds.hpp"

namespace qxd {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct InspectorTheme {
  std::optional<Rgb> optional_colour;  // not drawn with
  Rgb time_mark{255, 150, 220};        // e
  Rgb count_mark{160, 255, 160};       // o b l n z y, u u0 u3..u7, na..nn, wa
  Rgb signed_mark{255, 160, 160};      // i i3..i7
  Rgb float_mark{180, 200, 255};       // f5 f6
  Rgb text_mark{255, 220, 150};        // d x a
  Rgb wrapped_mark{200, 150, 255};     // v, t_u3
  Rgb spare_1{255, 180, 120};
  Rgb crypto_mark{120, 200, 200};      // hashes, signatures, keys, MACs
  Rgb spare_2{255, 200, 100};
  Rgb spare_3{150, 255, 200};
  Rgb spare_4{200, 150, 255};
  Rgb pass_mark{0, 200, 0};            // "✓", "PASS"
  Rgb fail_mark{255, 80, 80};          // "✗ MISMATCH", "FAIL"
  Rgb spare_5{255, 180, 0};
  Rgb label{64, 64, 64};               // header line labels
  Rgb punctuation{80, 80, 80};         // width digit, "⦉" "⦊", op markers
  Rgb size_marker{128, 128, 128};      // n and b before a section's count and length
  Rgb size_bracket{100, 100, 100};     // their brackets
  Rgb size_value{200, 200, 100};       // their digits
  Rgb spare_6{64, 64, 64};
  Rgb frame{64, 64, 64};               // title, version names, "[", ">", tree glyphs

  static InspectorTheme defaults() { return {}; }
};

// The process-wide theme (built once, under a once-guard; reads take no lock).
const InspectorTheme& inspector_theme();

// The colour a value's marker is drawn in, by kind; nothing for the kinds the
// theme gives no marker colour.
std::optional<Rgb> marker_colour(const InspectorTheme& theme, Kind kind);

// A terminal element: ESC "[38;2;r;g;bm", the text, ESC "[0m" (written by the
// report's one SGR writer, qxd/inspect/spans.hpp).
void append_rgb_text(std::string& out, std::string_view text, Rgb colour);
std::string rgb_text(std::string_view text, Rgb colour);

// The report's colours by role, each read from the process-wide theme.
namespace palette {
inline Rgb frame() { return inspector_theme().frame; }             // format name, ">", "[", tree glyphs
inline Rgb marker() { return inspector_theme().count_mark; }       // z y b l n o u, network and address markers
inline Rgb bracket() { return inspector_theme().punctuation; }     // width digits, "⦉" "⦊", punctuation
inline Rgb time() { return inspector_theme().time_mark; }          // e
inline Rgb name() { return inspector_theme().text_mark; }          // d x a
inline Rgb hash() { return inspector_theme().crypto_mark; }        // hashes, keys, signatures, MACs
inline Rgb pass() { return inspector_theme().pass_mark; }          // "✓", "PASS"
inline Rgb fail() { return inspector_theme().fail_mark; }          // "✗ MISMATCH", "FAIL"
inline Rgb label() { return inspector_theme().label; }             // line labels, byte counts, previews
inline Rgb signed_number() { return inspector_theme().signed_mark; }  // i
inline Rgb float_number() { return inspector_theme().float_mark; }    // f
inline Rgb data() { return inspector_theme().wrapped_mark; }       // t, v
inline Rgb dim_marker() { return inspector_theme().size_marker; }  // a large section's n and b
inline Rgb dim_bracket() { return inspector_theme().size_bracket; }
inline Rgb dim_number() { return inspector_theme().size_value; }
}  // namespace palette

}  // namespace qxd
