#pragma once
// What the Conversation screen keeps in the application between frames: the
// row the user marked or dismissed, the list's filter, the link waiting for
// consent, the row layout cache, the block measures of the last frame, and
// the target tables each frame fills for the actions (row slots, link spans,
// quick reactions). Also the seams through which it asks other parts of the
// program what it cannot know itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_line.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

namespace qorvat::ui {

class QorvatApp;

// The measures of the screen for a window of W × H at zoom z.
struct ConversationUnits {
  float k = 0;  // the conversation unit
  float t = 0;  // row text size, 0.62·K
  float u = 0;  // base row height, 1.6·t
  float line = 0;  // line step L, 1.25·t
  float list_width = 0;  // max(W − 2·K, t)
  float zoom = 1;
};
ConversationUnits conversation_units(float width, float height, float zoom) noexcept;

// One visible row counted from the bottom, for the row actions.
struct RowSlot {
  std::int64_t time = 0;
  bool mine = false;
  bool quote = false;  // shows a reply quote, whose line spans quote_y0 to quote_y1
  float quote_y0 = 0, quote_y1 = 0;
  friend bool operator==(const RowSlot&, const RowSlot&) = default;
};
inline constexpr std::size_t kRowSlots = 256;

// A link segment drawn in a row, and the address it opens.
struct LinkTarget {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string url;
  friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

// What the row layout was built for: a layout is reused only while every part
// is the same.
struct RowLayoutKey {
  std::size_t visible_rows = 0;
  std::size_t image_entries = 0;
  std::optional<std::pair<std::int64_t, bool>> active;
  std::size_t row_count = 0;
  float list_width = 0;
  float text_size = 0;
  conversation::Id32 conversation{};
  std::uint8_t filter = 0;
  // What the shown texts are made of besides the rows' count: each shown row's
  // text length, the edits that replace texts and the bond offer notes.
  std::uint64_t texts = 0;
  friend bool operator==(const RowLayoutKey&, const RowLayoutKey&) = default;
};

// Each visible row's display lines, oldest first, and the lines in all.
struct RowLayoutCache {
  std::optional<RowLayoutKey> key;
  std::vector<std::vector<std::string>> lines;
  std::size_t total_lines = 0;
  std::uint64_t builds = 0;
};

struct PendingDelete {
  conversation::Id32 contact{};
  std::int64_t time = 0;
  bool mine = false;
  std::uint8_t progress = 0;
};

// A call one of our sibling devices reports: the party it is with and the
// reporting device's id when it is known.
struct SiblingCall {
  types::Id32 party{};
  std::optional<types::Id32> device;
};

// What the screen asks the rest of the program; each seam may be empty.
struct ConversationSeams {
  // The blob's state on this device (empty: nothing is here).
  BlobStateFn blob_state;
  // Whether a row's payload is a bond offer (empty: none is).
  BondOfferTest is_bond_offer;
  // What a parked offer's snapshot names (empty: its group id alone).
  OfferSnapshotReader offer_snapshot;
  // The image cache's entry count (empty: 0).
  std::function<std::size_t()> image_entries;
  // The calls our sibling devices report (empty: none).
  std::function<std::vector<SiblingCall>()> sibling_calls;
  // Starts decoding a preview document held on this device into the image
  // cache, for the conversation; whether it started (empty: none does).
  std::function<bool(QorvatApp&, const conversation::Id32& conversation, const conversation::Id32& document)>
      decode_preview_document;
};

struct ConversationScreen {
  // Set by the row actions.
  std::optional<RowRef> marked_row;
  std::optional<RowRef> dismissed_row;
  std::uint8_t row_filter = kFilterAll;
  float filter_chip_slide = 0;
  std::optional<std::string> pending_link;
  bool copied_flash = false;
  std::optional<PendingDelete> pending_delete;
  std::optional<std::int64_t> export_chooser;  // the row time it is open for
  std::vector<std::array<std::uint8_t, 32>> delivered_blobs;
  ConversationSeams seams;
  // The viewers over the screen.
  std::optional<ImageViewer> image_viewer;
  std::optional<TextViewer> text_viewer;
  // Audio files whose inline display the render gave up, and the one retried.
  std::set<std::array<std::uint8_t, 32>> inline_retry_set;
  std::optional<std::array<std::uint8_t, 32>> inline_retry_slot;

  // Written by every frame.
  std::vector<RowSlot> row_slots;
  std::vector<LinkTarget> link_spans;
  std::vector<std::string> quick_reactions;
  // Per row slot, the attachment drawn in it (none: the row shows none).
  // Each visible row's height as laid out, oldest first (the active block included).
  std::vector<float> row_heights;
  std::vector<std::string> reactions;  // the merged recent reactions
  ReactionListCache reaction_lists;
  std::vector<BondOfferNote> bond_offer_notes;
  std::optional<std::string> molecule_line;  // the open group's caption
  std::optional<std::string> wave_notice;    // a sibling's call with the open contact
  float visible_list_height = 0;
  std::size_t visible_rows = 0;
  // The active block's chip rows and details height as the last frame laid them out.
  std::size_t chip_rows = 1;
  float details_height = 0;
  RowLayoutCache layout;
  ScaledPicture header_avatar;
};

}  // namespace qorvat::ui
