#pragma once
// What one frame of the Conversation screen works with, shared by its pieces:
// the open conversation, the frame's canvas, measures and list band, the
// rows' indexes for the frame, and the active row's block measures. The
// screen builds these; the row list and the active row's block draw with them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

class QorvatApp;

inline constexpr std::uint32_t kQuietTitle = 0xFF4B4B4Bu;
inline constexpr std::uint32_t kConvHairline = 0x20000000u;

inline std::uint32_t conv_alpha(std::uint32_t c, std::uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFFu); }

inline std::int64_t conv_px(float v) { return std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0; }

// The rectangle cut to the canvas and to `clip`.
inline vimra::paint::PixelRect list_band(const vimra::paint::PixelRect& clip, float y0, float y1) {
  vimra::paint::PixelRect r = clip;
  r.min_y = std::max<std::size_t>(r.min_y, static_cast<std::size_t>(std::max<std::int64_t>(0, conv_px(y0))));
  r.max_y = std::min<std::size_t>(r.max_y, static_cast<std::size_t>(std::max<std::int64_t>(0, conv_px(std::ceil(y1)))));
  return r;
}

inline vimra::text::TextStyle conv_style(std::string_view family, float size, std::uint32_t colour,
                                         std::uint16_t weight) {
  vimra::text::TextStyle s;
  s.family = family;
  s.size = size;
  s.colour = colour;
  s.weight = weight;
  return s;
}

inline vimra::host::HitId conv_id(vimra::host::HitId base, std::size_t i) {
  return base == vimra::host::kNoHit ? vimra::host::kNoHit : static_cast<vimra::host::HitId>(base + i);
}

// The open conversation, and the contact it belongs to when it has one.
struct OpenConv {
  conversation::Conversation* conv = nullptr;
  const types::Contact* contact = nullptr;
  std::optional<types::Id32> own;
  bool remote = false;     // someone else takes part
  bool molecule = false;   // a group conversation
};

// What one frame of the screen works with.
struct ConvFrame {
  QorvatApp& app;
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::host::HitMask* mask;
  vimra::paint::PixelRect clip;
  float w = 0, h = 0, zoom = 1;
  ConversationUnits m;
  vimra::host::HitId pressed = vimra::host::kNoHit;
  float top = 0;     // the first y under the window chrome
  float back_y = 0;  // the back label's vertical centre
  float list_top = 0, list_bottom = 0;
  OpenConv open;
};

// The rows' shared facts for one frame.
struct RowsFrame {
  std::span<const MessageRow> rows;
  std::vector<std::size_t> visible;
  EditIndex edits;
  ReactionIndex reactions;
  std::map<std::int64_t, std::size_t> companions;
  std::map<std::int64_t, CallLanes> lanes;
  std::optional<std::size_t> active;
  RowCaches caches;
  // The kept recording playing now, if any.
  Playback playback;
  std::uint32_t title_colour = kQuietTitle;
};

}  // namespace qorvat::ui
