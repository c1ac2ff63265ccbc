/*
 * Turns attributed UTF-8 text into positioned glyphs, with a new line at each mandatory break, and
 * maps such glyphs to whole pixels and quarter-pixel bins. The calls that set text store it with
 * its attribute runs and shape it at once. shape takes each line through bidi levels, scripts and
 * faces, cuts it into runs where one of these changes, puts the runs in visual order and has
 * HarfBuzz shape them. The intermediate arrays live in a per-thread Scratch, so shape must not be
 * re-entered on one thread.
 */
#include "vimra/text/layout.hpp"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "utf8_text.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::text {
namespace {

// Longest text a buffer takes; the rest is dropped (HarfBuzz counts in int).
constexpr std::size_t kMaxText = std::size_t{1} << 30;

struct HbBufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

// A stretch of one line with a single level, script and face, which is the unit handed to
// HarfBuzz.
struct Run {
  std::uint32_t first, last;  // characters [first, last) of the line
  std::uint8_t level;
};

// Holds a glyph index instead of a span, because glyphs_ is still growing while lines are
// collected and a reallocation would leave spans dangling.
struct LineStart {
  std::size_t glyph_begin;
  float top, baseline;
};

// Per-thread scratch space reused by every shaping pass.
struct Scratch {
  std::unique_ptr<hb_buffer_t, HbBufferDeleter> hb{hb_buffer_create()};
  std::vector<char32_t> chars;
  std::vector<std::uint32_t> offsets;  // byte offset of each character within the line
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<hb_script_t> scripts;
  std::vector<FaceId> faces;
  // Sorted distinct cluster starts of the current run, used to find where each glyph's text ends.
  std::vector<std::uint32_t> clusters;
  std::vector<Run> runs;
  std::vector<LineStart> lines;
};

// One instance per thread, made at first use; its contents last only until the next shape on that
// thread.
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Characters that belong to the cluster before them and take its face.
bool extends_cluster(char32_t c) {
  if (c == 0x200C || c == 0x200D) return true;  // joiners
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  if (c >= 0x1F3FB && c <= 0x1F3FF) return true;  // skin tones
  if (c >= 0xE0020 && c <= 0xE007F) return true;  // tags
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// Mandatory line breaks: LF, CR (CR LF counts once), VT, FF, NEL, LS and PS.
std::uint32_t break_length(std::string_view text, std::size_t i) {
  // The result is the length in bytes, 0 for no break: CR LF and NEL (C2 85) give 2, LS and PS (E2
  // 80 A8 and A9) give 3. A multi-byte break cut off by the end of the text gives 0.
  switch (static_cast<unsigned char>(text[i])) {
    case '\n':
    case '\v':
    case '\f':
      return 1;
    case '\r':
      return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    case 0xC2:
      return i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85 ? 2 : 0;
    case 0xE2:
      if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        auto b = static_cast<unsigned char>(text[i + 2]);
        return b == 0xA8 || b == 0xA9 ? 3 : 0;
      }
      return 0;
    default:
      return 0;
  }
}

// False for the values that resolve_scripts replaces with a neighbour's script.
bool real_script(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Common and inherited characters take the script of the text before them, or after them
// at the start.
void resolve_scripts(const std::vector<char32_t>& chars, std::vector<hb_script_t>& scripts) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  scripts.resize(chars.size());
  hb_script_t last = HB_SCRIPT_COMMON;
  std::size_t pending = 0;  // leading characters still without a script
  bool seen_real = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    hb_script_t s = hb_unicode_script(funcs, chars[i]);
    if (real_script(s)) {
      // Done once, at the first real script: in "12 Ж" the digits and the space become Cyrillic.
      // Text without any real script stays Common throughout.
      if (!seen_real)
        for (std::size_t k = pending; k < i; ++k) scripts[k] = s;
      seen_real = true;
      last = s;
      scripts[i] = s;
    } else {
      scripts[i] = last;
    }
  }
}

// Bidirectional levels of one line; every level is 0 for text without right-to-left
// characters or explicit embeddings.
void resolve_levels(Scratch& s) {
  std::size_t n = s.chars.size();
  s.levels.assign(n, 0);
  // Without right-to-left letters, Arabic numbers or explicit embeddings every level is 0.
  bool plain = std::all_of(s.chars.begin(), s.chars.end(), [](char32_t c) {
    // Nothing below U+0590, where the Hebrew block begins, can raise a level, so such characters
    // skip the type lookup.
    if (c < 0x0590) return true;
    FriBidiCharType t = fribidi_get_bidi_type(c);
    return !(FRIBIDI_IS_RTL(t) || FRIBIDI_IS_ARABIC(t) || FRIBIDI_IS_EXPLICIT(t) ||
             FRIBIDI_IS_ISOLATE(t));
  });
  // FriBidi counts in a signed index type; a line too long for it keeps the zero levels set above.
  if (plain || n > static_cast<std::size_t>(std::numeric_limits<FriBidiStrIndex>::max())) return;
  auto len = static_cast<FriBidiStrIndex>(n);
  s.types.resize(n);
  s.brackets.resize(n);
  const auto* str = reinterpret_cast<const FriBidiChar*>(s.chars.data());
  fribidi_get_bidi_types(str, len, s.types.data());
  fribidi_get_bracket_types(str, len, s.types.data(), s.brackets.data());
  // A neutral setting lets the first strong character of each line choose its direction; without
  // one the line is left to right.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  // Zero reports failure, and the levels may then be partly written, so they are all reset.
  if (fribidi_get_par_embedding_levels_ex(s.types.data(), s.brackets.data(), len, &direction,
                                          s.levels.data()) == 0)
    s.levels.assign(n, 0);
}

// Rule L2 of the bidirectional algorithm on whole runs: from the highest level down to the
// lowest odd one, every stretch of runs at that level or above is reversed.
void visual_order(std::vector<Run>& runs) {
  // Without an odd level lowest_odd stays 255, the loop below does not start and the runs keep
  // their order.
  std::uint8_t highest = 0, lowest_odd = 255;
  for (const Run& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level & 1) lowest_odd = std::min(lowest_odd, r.level);
  }
  // Runs A to E at levels 0 1 2 1 0: level 2 reverses C alone, then level 1 turns B C D into D C
  // B, giving A D C B E.
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

}  // namespace

// Splits a position into a whole pixel and a quarter-pixel bin, rounding to the nearest quarter:
// 2.3 gives pixel 2, bin 1. Bins count upwards from the pixel, so a negative position first steps
// down one pixel: -0.25 gives pixel -1, bin 3. NaN gives pixel 0, bin 0.
SubpixelPosition subpixel_position(float pos) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t trunc = paint::trunc_i32(pos);
  const float fract = pos - static_cast<float>(trunc);  // beyond the range: saturated below
  // The neighbours are held at the ends of the range, where one step further would overflow a
  // signed integer.
  const std::int32_t down = trunc == kMin ? kMin : trunc - 1;
  const std::int32_t up = trunc == kMax ? kMax : trunc + 1;
  if (std::isnan(pos)) return {0, 0};
  if (std::signbit(pos)) {
    if (fract > -0.125f) return {trunc, 0};
    if (fract > -0.375f) return {down, 3};
    if (fract > -0.625f) return {down, 2};
    if (fract > -0.875f) return {down, 1};
    return {down, 0};
  }
  if (fract < 0.125f) return {trunc, 0};
  if (fract < 0.375f) return {trunc, 1};
  if (fract < 0.625f) return {trunc, 2};
  if (fract < 0.875f) return {trunc, 3};
  return {up, 0};
}

// Offsets are in ems and so are multiplied by the font size. The vertical one is subtracted
// because fonts count upwards and the layout downwards.
PhysicalGlyph LayoutGlyph::physical(float offset_x, float offset_y, float scale) const {
  SubpixelPosition px = subpixel_position(offset_x + (x + x_offset * font_size) * scale);
  // Truncating first makes the vertical bin always 0, so only the horizontal bin multiplies the
  // images needed for one glyph.
  SubpixelPosition py =
      subpixel_position(std::trunc(offset_y + (y - y_offset * font_size) * scale));
  PhysicalGlyph p;
  // The key holds the scaled size, so size 10 at scale 2 shares its image with size 20 at scale 1.
  p.key =
      GlyphKey{face, glyph, std::bit_cast<std::uint32_t>(font_size * scale), px.bin, py.bin, flags};
  p.x = px.pixel;
  p.y = py.pixel;
  return p;
}

// Zero, negative, infinite and NaN metrics are turned away here, so shape can use the two values
// unchecked.
std::expected<LayoutBuffer, LayoutError> LayoutBuffer::create(Metrics metrics) {
  auto usable = [](float v) { return std::isfinite(v) && v > 0; };
  if (!usable(metrics.font_size) || !usable(metrics.line_height))
    return std::unexpected(LayoutError::bad_metrics);
  return LayoutBuffer(metrics);
}

void LayoutBuffer::set_size(std::optional<float> width, std::optional<float> height) {
  width_ = width;
  height_ = height;
}

void LayoutBuffer::set_text(FontSystem& fonts, std::string_view text, const Attrs& attrs) {
  Span span{text, attrs};
  set_rich_text(fonts, std::span(&span, 1), attrs);
}

void LayoutBuffer::set_rich_text(FontSystem& fonts, std::span<const Span> spans,
                                 const Attrs& defaults) {
  text_.clear();
  attrs_.clear();
  attr_runs_.clear();
  // Entry 0 holds the defaults, and a run at 0 refers to it, so attr_runs_ is never empty when
  // shape looks up a character's attributes.
  attrs_.push_back(defaults);
  attr_runs_.push_back({0, 0});
  for (const Span& span : spans) {
    if (text_.size() >= kMaxText) break;
    std::size_t start = text_.size();
    append_checked_utf8(text_, span.text);
    // A span that adds no text must not start a run, or two runs would begin at the same offset.
    if (text_.size() == start) continue;
    std::uint32_t index = 0;
    while (index < attrs_.size() && !(attrs_[index] == span.attrs)) ++index;
    if (index == attrs_.size()) attrs_.push_back(span.attrs);
    // Only the default run at 0 can start where this span does; the first span with text replaces
    // it.
    if (attr_runs_.back().start == start) attr_runs_.pop_back();
    // Neighbouring spans with equal attributes share one run.
    if (attr_runs_.empty() || attr_runs_.back().attrs != index)
      attr_runs_.push_back({static_cast<std::uint32_t>(start), index});
  }
  if (text_.size() > kMaxText) {
    // Steps back over continuation bytes so that the cut falls between two characters.
    std::size_t cut = kMaxText;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    text_.resize(cut);
  }
  shape(fonts);
}

void LayoutBuffer::shape(FontSystem& fonts) {
  Scratch& s = scratch();
  glyphs_.clear();
  lines_.clear();
  hb_language_t language =
      hb_language_from_string(fonts.locale().data(), static_cast<int>(fonts.locale().size()));
  const float size = metrics_.font_size;
  const float lh = metrics_.line_height;
  std::vector<Run>& runs = s.runs;
  std::vector<LineStart>& starts = s.lines;
  starts.clear();
  glyphs_.reserve(text_.size());

  std::size_t line_start = 0;
  // Moves only forwards through attr_runs_ over the whole text, since character positions grow
  // from line to line.
  std::size_t attr_run = 0;
  for (;;) {
    // The line runs to the next mandatory break or the end.
    std::size_t line_end = line_start, break_len = 0;
    while (line_end < text_.size() && (break_len = break_length(text_, line_end)) == 0) ++line_end;
    std::string_view line(text_.data() + line_start, line_end - line_start);

    s.chars.clear();
    s.offsets.clear();
    for (std::size_t i = 0; i < line.size();) {
      Utf8Char ch = decode_utf8(line, i);
      s.chars.push_back(ch.c);
      s.offsets.push_back(static_cast<std::uint32_t>(i));
      i += ch.length;
    }
    std::size_t n = s.chars.size();
    resolve_levels(s);
    resolve_scripts(s.chars, s.scripts);

    // Face of every character: the first of its fallback chain that has it; marks,
    // joiners and selectors stay with the character before them.
    s.faces.resize(n);
    std::span<const FaceId> chain;
    // No attribute index reaches this value, so the first character fetches a chain; later ones
    // fetch again only when their attributes or script change.
    std::uint32_t chain_attrs = std::numeric_limits<std::uint32_t>::max();
    hb_script_t chain_script = HB_SCRIPT_INVALID;
    // Cleared when a chain is empty. The line then gets no runs and no glyphs but keeps its place
    // and height.
    bool have_face = true;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = line_start + s.offsets[i];
      while (attr_run + 1 < attr_runs_.size() && attr_runs_[attr_run + 1].start <= at) ++attr_run;
      std::uint32_t attrs = attr_runs_[attr_run].attrs;
      // A mark with another face than its base would land in another run, where HarfBuzz could not
      // place it on the base. The first character of a line has nothing to join and picks its own
      // face.
      if (i > 0 && extends_cluster(s.chars[i])) {
        s.faces[i] = s.faces[i - 1];
        continue;
      }
      if (attrs != chain_attrs || s.scripts[i] != chain_script) {
        chain = fonts.fallback_chain(attrs_[attrs].request(), static_cast<ScriptTag>(s.scripts[i]));
        chain_attrs = attrs;
        chain_script = s.scripts[i];
      }
      if (!fonts.face_for(s.chars[i], chain, s.faces[i])) have_face = false;
    }

    runs.clear();
    if (have_face) {
      for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && s.levels[j] == s.levels[i] && s.scripts[j] == s.scripts[i] &&
               s.faces[j] == s.faces[i])
          ++j;
        runs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                        static_cast<std::uint8_t>(s.levels[i])});
        i = j;
      }
    }
    visual_order(runs);

    float pen = 0, ascent = 0, descent = 0;
    std::size_t glyph_begin = glyphs_.size();
    for (const Run& run : runs) {
      const Face* face = fonts.db().face(s.faces[run.first]);
      hb_buffer_t* buf = s.hb.get();
      hb_buffer_clear_contents(buf);
      std::uint32_t begin = s.offsets[run.first];
      std::uint32_t end =
          run.last < n ? s.offsets[run.last] : static_cast<std::uint32_t>(line.size());
      // The whole line is passed, with the run as an item inside it, so HarfBuzz sees the
      // neighbouring text as context and its clusters are byte offsets within the line.
      hb_buffer_add_utf8(buf, line.data(), static_cast<int>(line.size()), begin,
                         static_cast<int>(end - begin));
      // An odd level runs right to left. HarfBuzz returns such glyphs in visual order too, so the
      // pen below moves the same way for both directions.
      hb_buffer_set_direction(buf, run.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_script(buf, s.scripts[run.first]);
      hb_buffer_set_language(buf, language);
      hb_shape(face->hb_font(), buf, nullptr, 0);

      unsigned int count = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      s.clusters.clear();
      for (unsigned int g = 0; g < count; ++g) s.clusters.push_back(info[g].cluster);
      std::sort(s.clusters.begin(), s.clusters.end());
      s.clusters.erase(std::unique(s.clusters.begin(), s.clusters.end()), s.clusters.end());

      const float upem = static_cast<float>(face->units_per_em());
      // Positions are read as font units: an advance of 500 in a face of 1000 units per em becomes
      // 8 at size 16.
      const float scale = size / upem;
      ascent = std::max(ascent, face->ascender() * scale);
      descent = std::max(descent, face->descender() * scale);
      for (unsigned int g = 0; g < count; ++g) {
        // A glyph's text reaches to the next higher cluster or the end of the run: with clusters
        // 0, 2 and 3, a ligature at 0 covers bytes 0 and 1. The search needs the sorted list
        // because right-to-left clusters arrive in descending order.
        auto next = std::upper_bound(s.clusters.begin(), s.clusters.end(), info[g].cluster);
        LayoutGlyph out;
        out.x = pen;
        out.w = static_cast<float>(pos[g].x_advance) * scale;
        out.x_offset = static_cast<float>(pos[g].x_offset) / upem;
        out.y_offset = static_cast<float>(pos[g].y_offset) / upem;
        out.font_size = size;
        out.face = s.faces[run.first];
        out.glyph = static_cast<std::uint16_t>(info[g].codepoint);
        out.start = static_cast<std::uint32_t>(line_start + info[g].cluster);
        out.end = static_cast<std::uint32_t>(line_start + (next == s.clusters.end() ? end : *next));
        out.level = run.level;
        glyphs_.push_back(out);
        pen += out.w;
      }
    }

    // The line's glyphs are centred in its height by the largest ascent and descent of
    // the faces on it.
    float top = static_cast<float>(starts.size()) * lh;
    // With line height 24, ascent 16 and descent 4, the spare 4 is split evenly and the baseline
    // lies at top + 18. A line without runs has both at 0 and its baseline halfway down.
    float baseline = top + (lh - (ascent + descent)) / 2 + ascent;
    starts.push_back({glyph_begin, top, baseline});

    // A break at the very end still leaves line_end short of the size, so an empty last line
    // follows: "a\n" gives two lines. Empty text gives one.
    if (line_end >= text_.size()) break;
    line_start = line_end + break_len;
  }

  // glyphs_ is complete now, so spans into it stay valid until the text is shaped again.
  lines_.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t end = i + 1 < starts.size() ? starts[i + 1].glyph_begin : glyphs_.size();
    lines_.push_back(
        LayoutLine{starts[i].top, lh, starts[i].baseline,
                   std::span(glyphs_).subspan(starts[i].glyph_begin, end - starts[i].glyph_begin)});
  }
}

}  // namespace vimra::text
