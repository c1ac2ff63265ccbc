#pragma once
// Media drawn in conversation rows: previews (the micro preview while the
// full one is missing), audio waveforms, a call's recording strip with its
// playhead and transfer marks; the lines each row reserves for them, the
// row texts that follow what is drawn, and what the frame keeps between
// frames (envelopes, their workers, rendered lanes, the target tables).

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/app/attachments/attach_labels.hpp"
#include "qorvat/app/attachments/attach_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/rows/envelope_workers.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_targets.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

class QorvatApp;

// A drag of a recording strip's playhead.
struct SeekDrag {
  MediaHash hash{};
  double fraction = 0;
};

struct RowMediaState {
  std::map<MediaHash, wave::Envelope> envelopes;
  // Made on first need, with the host's threads and the blob store unless set.
  std::unique_ptr<EnvelopeWorkers> workers;
  // The identity seed the workers' blob reads are verified with (none: whole values only).
  std::optional<std::array<std::uint8_t, 32>> workers_seed;
  WaveformCache waveforms;
  std::optional<SeekDrag> seek_drag;
  // Filled by every frame for the actions.
  std::vector<AttachmentTarget> attachment_targets;
  std::vector<PlaybackBar> playback_bars;
};

// What a row's media band needs of the frame.
struct RowMediaPlace {
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::paint::PixelRect list;  // the list band, the clip
  float margin = 0;              // K
  float width = 0;               // the list width
  float line = 0;                // L
  float text_size = 0;           // t
  float zoom = 1;
  float top = 0;        // the band's top
  float reference = 0;  // the row's reference line
  float row_top = 0, row_bottom = 0;
  bool right = false;   // the row hangs from the right edge
  bool active = false;
  std::uint32_t text_colour = 0, title_colour = 0;
};

// What the band reads besides the row.
struct RowMediaInputs {
  MediaHash conversation{};
  BlobStateFn blob_state;
  const std::set<MediaHash>* requested = nullptr;
  const std::vector<MediaHash>* delivered = nullptr;
  // A call row's lanes and its companion recording (with its length).
  const CallLanes* lanes = nullptr;
  const conversation::MessageRow* companion = nullptr;
  std::optional<wave::RecordingPlayback> playback;
  bool identity = false;
};

// The lines the row's media takes: 6 for a preview, 4 for an audio file on
// this device, 2 for a kept call's strip, else 0.
std::size_t row_media_lines(const conversation::MessageRow& row, const BlobStateFn& blob_state);

// The start of a conversation frame: empties the target tables and makes the
// envelope workers on first need.
void start_row_media_frame(QorvatApp& app);

// The recordings the frame found missing go to the attachment requests of
// the contact `contact` (the tick asks for each blob once).
void hand_recording_fetches(QorvatApp& app, const MediaHash& contact);

// The tick's intake of finished envelopes; whether any came.
bool take_finished_envelopes(QorvatApp& app);

// The tick takes the preview documents the frames asked for: one on this
// device goes to its decode (under way once it starts), one not here is asked
// of the conversation's contact (once a run, as every attachment request);
// one whose state is not known yet waits for a later frame to ask again.
void take_preview_documents(QorvatApp& app);

// What a row's media shows this frame: nothing of its own, its preview or
// waveform, or a place kept while a picture's preview or an audio file's
// envelope is still missing.
enum class MediaShown : std::uint8_t { none, drawn, missing };
MediaShown row_media_shown(const RowMediaState& state, const AttachQueues& queues,
                           const conversation::MessageRow& row, const BlobStateFn& blob_state);

// ⌊min(100 · position / length, 100)⌋; 0 for an empty length.
std::uint32_t playing_percent(double position, double length);

// The text of a row that carries a file: "■ playing · {}%" while its
// recording plays; for a picture, document, audio file or a preview that
// comes as a document, empty once its media is drawn, "…" while it is missing,
// else the file's label line. None for the rows whose text is their body's.
std::optional<std::string> attachment_row_text(const RowMediaState& state, const AttachQueues& queues,
                                               const conversation::MessageRow& row, const BlobStateFn& blob_state,
                                               const Playback& playback);

// Draws the row's media into the band from `place.top` down and fills the
// target tables; starts envelope workers and puts the requests it needs into
// the attachment queues.
void draw_row_media(RowMediaState& state, AttachQueues& queues, const RowMediaPlace& place, const RowMediaInputs& in,
                    const conversation::MessageRow& row);

}  // namespace qorvat::ui
