/*
 * Wraps text in ANSI SGR colour sequences and takes such sequences out again. The styling
 * functions end in append_sgr, which appends to the caller's string and closes the piece with a
 * reset; those that return a string are thin wrappers over them. Because of that reset styles do
 * not nest: text after an inner piece loses the outer style.
 */
#include "qxd/inspect/spans.hpp"

#include <charconv>

namespace qxd {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

void append_sgr(std::string& out, std::string_view codes, std::string_view text) {
  // The 7 is the fixed part: 2 bytes for ESC and "[", 1 for "m" and 4 for the reset.
  out.reserve(out.size() + codes.size() + text.size() + 7);
  out += "\x1b[";
  out += codes;
  out += 'm';
  out += text;
  out += kReset;
}

void append_styled_rgb(std::string& out, std::string_view text, Rgb c) {
  // "38;2;r;g;b" written by hand: this runs for most pieces of a report.
  char codes[20] = {'3', '8', ';', '2', ';'};
  // Each component takes at most 3 digits and a ";", so 5 + 12 = 17 of the 20 bytes are used.
  char* at = codes + 5;
  for (const std::uint8_t component : {c.r, c.g, c.b}) {
    at = std::to_chars(at, codes + sizeof codes, unsigned{component}).ptr;
    *at++ = ';';
  }
  // The - 1 drops the ";" after the last component: {255, 0, 10} gives "38;2;255;0;10".
  append_sgr(out, std::string_view(codes, static_cast<std::size_t>(at - codes - 1)), text);
}

std::string styled_rgb(std::string_view text, Rgb colour) {
  std::string out;
  append_styled_rgb(out, text, colour);
  return out;
}

std::string styled_rgb_owned(std::string text, Rgb colour) { return styled_rgb(text, colour); }

void append_white(std::string& out, std::string_view text) { append_sgr(out, "37", text); }

std::string styled_white(std::string_view text) {
  std::string out;
  append_white(out, text);
  return out;
}

void append_bold_white(std::string& out, std::string_view text) { append_sgr(out, "1;37", text); }

void append_dimmed(std::string& out, std::string_view text) { append_sgr(out, "2", text); }

void append_value_open(std::string& out) { append_styled_rgb(out, "\u2989", palette::bracket()); }
void append_value_close(std::string& out) { append_styled_rgb(out, "\u298A", palette::bracket()); }

std::string_view plain_space() { return " "; }

std::string strip_report_colours(std::string_view report) {
  std::string out;
  out.reserve(report.size());
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t esc = report.find('\x1b', at);
    if (esc == std::string_view::npos) break;
    out.append(report, at, esc - at);
    // Our sequences are ESC "[" digits and ";" then "m"; anything else stays.
    std::size_t end = esc + 1;
    if (end < report.size() && report[end] == '[') {
      ++end;
      while (end < report.size() && ((report[end] >= '0' && report[end] <= '9') || report[end] == ';')) ++end;
      if (end < report.size() && report[end] == 'm') {
        at = end + 1;
        continue;
      }
    }
    // Not a colour sequence: keep the ESC and resume right after it, so a sequence starting at the
    // next byte is still found.
    out.push_back('\x1b');
    at = esc + 1;
  }
  out.append(report, at);
  return out;
}

}  // namespace qxd
