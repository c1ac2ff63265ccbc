#pragma once
// Media in conversation rows: where a row's preview comes from and whether to
// ask for it, the upload fraction of our own blobs, the waveform images of
// recordings and audio files (a cache of at most 128), and the played
// fraction of a recording strip. Pure functions and small caches; the frame
// draws with them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/app/attachments/attach_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/recording.hpp"

namespace qorvat::ui {

// The hash a row's preview is decoded from, and whether it is the file itself.
struct PreviewSource {
  MediaHash hash{};
  bool source_is_file = false;
  friend bool operator==(const PreviewSource&, const PreviewSource&) = default;
};

// Pictures: their preview-image hash (none without one). Documents: the
// preview-image hash, else the file itself. Other kinds, and rows whose preview
// comes as a document: none.
std::optional<PreviewSource> preview_source(const conversation::MessageRow& row);

// The document a row's preview comes as, when it comes as one.
std::optional<MediaHash> preview_document(const conversation::MessageRow& row);

// Asks for the preview document `document` of the conversation unless it is
// decoded or under way (either set) or already asked for; whether it asked.
bool request_preview_document(AttachQueues& queues, const MediaHash& conversation, const MediaHash& document);

// What the preview lookup finds and asks for.
enum class PreviewLookup : std::uint8_t { drawn, pending, in_flight, queued_already, not_here, requested, queue };

// The lookup of a row's preview: a cached picture is drawn; a pending mark, a
// decode in flight or an entry already queued asks nothing; a file source not
// on this device (state not 1), or a preview hash not here (state 0) that was
// requested already, asks nothing; else an entry is queued.
PreviewLookup look_up_preview(const AttachQueues& queues, const std::set<MediaHash>& requested,
                              const PreviewSource& source, std::uint8_t blob_state);

// Looks the row's preview up and appends the request when one is due; the
// decoded preview when there is one.
const types::PreviewPixels* preview_or_request(AttachQueues& queues, const std::set<MediaHash>& requested,
                                               const MediaHash& conversation, const PreviewSource& source,
                                               std::uint8_t blob_state);

// The part of our own upload of `hash` done (0 to 1), none when we are not
// uploading it.
std::optional<double> upload_fraction(const AttachQueues& queues, const MediaHash& hash);

// A rendered waveform lane: w × h coverage bytes (row by row).
struct WaveformImage {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// One lane of an envelope drawn into w × h: each column the mean level of its
// bins, as a bar centred on the middle row, scaled by `level` (the channel's
// peak level, at least 0.000001).
WaveformImage waveform_image(const wave::EnvelopeChannel& channel, std::size_t width, std::size_t height,
                             double level);

// The level a channel is scaled by: √(peak · 2^−48), at least 0.000001.
double waveform_level(const wave::EnvelopeChannel& channel);

inline constexpr std::size_t kWaveformCacheLimit = 128;

// Rendered lanes by (hash, lane, width, height); full at 128, it is emptied
// before the next image is stored.
class WaveformCache {
 public:
  const WaveformImage& get(const MediaHash& hash, std::uint8_t lane, const wave::EnvelopeChannel& channel,
                           std::size_t width, std::size_t height);
  std::size_t size() const { return images_.size(); }

 private:
  std::map<std::tuple<MediaHash, std::uint8_t, std::size_t, std::size_t>, WaveformImage> images_;
};

// The played part of a recording strip: the drag's fraction while one runs,
// else position / length while it plays, else none (no playhead).
std::optional<double> played_fraction(std::optional<double> drag, std::optional<double> position, double length);

}  // namespace qorvat::ui
