#pragma once
// Terminal colour escapes turned into coloured spans: how an inspected log
// record reaches the Diagnostics page's viewer.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qorvat/ui/qorvat_app/log_viewer.hpp"

namespace qorvat::ui {

// The ";"-separated numbers of one escape sequence's parameters, in order:
// decimal with an optional leading "+"; an item that does not parse (empty,
// other characters, past 32 bits) is skipped.
class SgrCodes {
 public:
  explicit SgrCodes(std::string_view params) noexcept : rest_(params) {}
  std::optional<std::uint32_t> next() noexcept;

 private:
  std::string_view rest_;
  bool done_ = false;
};

inline SgrCodes sgr_codes(std::string_view params) noexcept { return SgrCodes(params); }

// The colour a sequence with these parameters sets: a lone 0 is MUTED, exactly
// 38;2;r;g;b the complement of the RGB (unclamped), any list holding 37 or 97
// INK, anything else MUTED.
std::uint32_t sgr_colour(std::string_view params) noexcept;

// One line's spans: runs of text between escape sequences, each in the colour
// the sequences before it set (MUTED at the start). ESC "[" … "m" (or the
// line's end) is a sequence; ESC before any other character drops both.
LogLine ansi_line_spans(std::string_view line);

// The text split at line feeds, one entry of spans per line.
std::vector<LogLine> ansi_text_lines(std::string_view text);

// A stored log record's readable lines: the inspector's text, or
// "inspect failed: {}" with its error, as spans.
std::vector<LogLine> inspected_record_lines(const logging::LogEntry& entry);

}  // namespace qorvat::ui
