#pragma once
// The tables a conversation frame fills for the actions on media in rows: the
// rectangles of drawn attachments and the strips of kept recordings.

#include <array>
#include <cstdint>

namespace qorvat::ui {

// A drawn preview or waveform: the blob, its rectangle, the attachment kind
// and whether the row is ours.
struct AttachmentTarget {
  std::array<std::uint8_t, 32> hash{};
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint8_t kind = 0;
  bool local = false;
  friend bool operator==(const AttachmentTarget&, const AttachmentTarget&) = default;
};

// A call recording's strip: the recording, its length in seconds, the strip's
// extent, whether the row is ours and whether it is the active row.
struct PlaybackBar {
  std::array<std::uint8_t, 32> hash{};
  double duration = 0;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool local = false;
  bool active = false;
  friend bool operator==(const PlaybackBar&, const PlaybackBar&) = default;
};

}  // namespace qorvat::ui
