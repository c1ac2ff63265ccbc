// Media in conversation rows: the preview request rules, the micro preview
// drawn while the full one is missing, the waveform cache's bound, a call's
// recording strip (placeholder, lanes, playhead, "{} / {}", playback bars) and
// the transfer bars on each side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "canvas_testing.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "text_testing.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// A hash with all its bytes equal to b. Tests give each role its own number, so a wrong hash in a
// queue is visible at once.
MediaHash media_hash(std::uint8_t b) {
  MediaHash h{};
  h.fill(b);
  return h;
}

TEST(PreviewRequests, TheLookupRules) {
  // The flag tells what the hash names: false for a separate preview, true for the file itself,
  // from which a preview would have to be made.
  const PreviewSource preview{media_hash(1), false};
  const PreviewSource file{media_hash(1), true};
  struct Case {
    const char* what;
    // Prepares the queues and the set of previews already requested before the lookup runs.
    std::function<void(AttachQueues&, std::set<MediaHash>&)> set;
    PreviewSource source;
    std::uint8_t state;
    PreviewLookup want;
  };
  // An entry in images without a value means pending, which differs from no entry at all. A file
  // is queued only in state 1, as its preview needs the whole file. A preview hash is queued in
  // state 0 too, but once requested it waits there until its state changes; state 2 queues it
  // again.
  const std::vector<Case> cases = {
      {"cached", [](AttachQueues& q, auto&) { q.images[media_hash(1)] = types::PreviewPixels{1, 1, {0xFF000000u}}; },
       preview, 0, PreviewLookup::drawn},
      {"pending", [](AttachQueues& q, auto&) { q.images[media_hash(1)] = std::nullopt; }, preview, 1,
       PreviewLookup::pending},
      {"in flight", [](AttachQueues& q, auto&) { q.previews_in_flight.insert(media_hash(1)); }, preview, 1,
       PreviewLookup::in_flight},
      {"queued", [](AttachQueues& q, auto&) { q.preview_requests.push_back({true, {}, media_hash(1), false}); },
       preview, 1, PreviewLookup::queued_already},
      {"file not on this device", [](auto&, auto&) {}, file, 2, PreviewLookup::not_here},
      {"file missing", [](auto&, auto&) {}, file, 0, PreviewLookup::not_here},
      {"file here", [](auto&, auto&) {}, file, 1, PreviewLookup::queue},
      {"preview requested, not here", [](auto&, std::set<MediaHash>& r) { r.insert(media_hash(1)); }, preview, 0,
       PreviewLookup::requested},
      {"preview requested, partly here", [](auto&, std::set<MediaHash>& r) { r.insert(media_hash(1)); }, preview, 2,
       PreviewLookup::queue},
      {"preview never requested", [](auto&, auto&) {}, preview, 0, PreviewLookup::queue},
  };
  for (const Case& c : cases) {
    // Fresh queues for each case, since an entry left by one would change what the next finds.
    AttachQueues q;
    std::set<MediaHash> requested;
    c.set(q, requested);
    EXPECT_EQ(look_up_preview(q, requested, c.source, c.state), c.want) << c.what;
  }
  // A queued entry carries the local flag, the conversation and the source flag; once.
  AttachQueues q;
  const std::set<MediaHash> none;
  // Null means there is nothing to draw yet; the request is queued as a side effect. The second
  // call finds that entry and adds none, which is what lets a row ask again in each frame.
  EXPECT_EQ(preview_or_request(q, none, media_hash(9), file, 1), nullptr);
  EXPECT_EQ(preview_or_request(q, none, media_hash(9), file, 1), nullptr);
  ASSERT_EQ(q.preview_requests.size(), 1u);
  // The leading flag is true because the state passed was 1. The request with state 0 further down
  // gets false.
  EXPECT_EQ(q.preview_requests[0], (PreviewRequest{true, media_hash(9), media_hash(1), true}));
  preview_or_request(q, none, media_hash(9), {media_hash(2), false}, 0);
  EXPECT_FALSE(q.preview_requests.back().local);
}

// An attachment row without stored dimensions. The file's hash 7 differs from the preview hashes
// the tests pass, so a request shows which of the two it was made for.
MessageRow picture_row(std::optional<MediaHash> preview, base::Bytes micro, std::uint8_t kind = 1) {
  MessageRow row;
  row.attachment = conversation::RowAttachment{kind, std::nullopt, std::nullopt, preview};
  row.attach_pv = std::move(micro);
  row.file = conversation::RowFile{};
  row.file->file_hash = media_hash(7);
  return row;
}

// Builds a micro preview: one byte of width, one of height, then three bytes for each pixel, all
// 200. A 24 × 12 picture takes 2 + 864 = 866 bytes.
base::Bytes micro_of(std::uint8_t w, std::uint8_t h) {
  base::Bytes b = {w, h};
  b.resize(2 + std::size_t{w} * h * 3, 200);
  return b;
}

TEST(PreviewRequests, SourcesByKind) {
  EXPECT_EQ(preview_source(picture_row(media_hash(3), {})), (PreviewSource{media_hash(3), false}));
  EXPECT_FALSE(preview_source(picture_row(std::nullopt, {}))) << "a picture without a preview hash asks nothing";
  EXPECT_EQ(preview_source(picture_row(std::nullopt, {}, 9)), (PreviewSource{media_hash(7), true}))
      << "a document without one asks for the file itself";
  EXPECT_FALSE(preview_source(picture_row(media_hash(3), {}, 4))) << "audio has no preview";
}

// A canvas, a text renderer and a log of the texts drawn. The observer holds this object's
// address, so a board must stay where it was built: a copy would still log into the first one.
struct MediaBoard {
  testing::TestCanvas board;
  vimra::text::TextRenderer renderer;
  std::vector<std::string> texts;
  MediaBoard() {
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { texts.push_back(run.text); });
  }
  // The layout the expected positions rest on: rows start at x = 40 and are 1840 wide, the strip's
  // top is at y = 100 and the reference line at 400 with a text size of 16. right selects our
  // side.
  RowMediaPlace place(bool right = false) {
    return RowMediaPlace{board.canvas, renderer, {0, 0, 1920, 1080}, 40, 1840, 20, 16, 1, 100, 400, 90, 420,
                         right,        false,    0xFF000000u,        0xFF00FF00u};
  }
  // Counts the pixels that are not zero, which works because the canvas starts out empty.
  std::size_t drawn() const {
    return static_cast<std::size_t>(std::ranges::count_if(board.pixels, [](std::uint32_t p) { return p != 0; }));
  }
};

TEST(RowMedia, MicroPreviewDrawnWhileTheFullOneIsMissing) {
  struct Case {
    base::Bytes micro;
    bool drawn;
  };
  // 24 is the longest side accepted. 25 × 1 has far fewer pixels than 24 × 24 and is still
  // refused, so the limit is on each side and not on the area.
  const std::vector<Case> cases = {{micro_of(24, 24), true}, {micro_of(25, 1), false}, {micro_of(1, 1), true}};
  for (const Case& c : cases) {
    MediaBoard b;
    RowMediaState st;
    AttachQueues queues;
    const std::set<MediaHash> requested;
    RowMediaInputs in;
    // The inputs keep only a pointer, so the set is declared before them and outlives the draw.
    in.requested = &requested;
    const MessageRow row = picture_row(media_hash(3), c.micro);
    EXPECT_EQ(row_media_lines(row, {}), 6u) << "the lines are kept for the full preview";
    draw_row_media(st, queues, b.place(), in, row);
    // The sizes are bytes, which a stream would print as characters; the int braces make them
    // numbers.
    EXPECT_EQ(b.drawn() > 0, c.drawn) << int{c.micro[0]} << "×" << int{c.micro[1]};
    // A picture that was not drawn must leave no target, or a click on empty space would open
    // something.
    EXPECT_EQ(st.attachment_targets.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(queues.preview_requests.size(), 1u) << "the full preview is asked for either way";
  }
  // The box has the image's proportions: a 24 × 12 micro preview is twice as wide as high.
  MediaBoard b;
  RowMediaState st;
  AttachQueues queues;
  const std::set<MediaHash> requested;
  RowMediaInputs in;
  in.requested = &requested;
  // No preview hash here, so the box can take its proportions only from the micro preview itself.
  draw_row_media(st, queues, b.place(), in, picture_row(std::nullopt, micro_of(24, 12)));
  ASSERT_EQ(st.attachment_targets.size(), 1u);
  const AttachmentTarget& t = st.attachment_targets[0];
  EXPECT_NEAR((t.x1 - t.x0) / (t.y1 - t.y0), 2.0, 1e-4);
  EXPECT_FLOAT_EQ(t.x0, 40) << "another's row starts at the margin";
  MediaBoard mine;
  RowMediaState st2;
  AttachQueues queues2;
  draw_row_media(st2, queues2, mine.place(true), in, picture_row(std::nullopt, micro_of(24, 12)));
  EXPECT_FLOAT_EQ(st2.attachment_targets[0].x1, 40 + 1840) << "ours ends at the list's right edge";
}

TEST(RowMedia, WaveformCacheEmptiesAtItsBound) {
  wave::EnvelopeChannel channel{{0.1f, 0.4f, 0.2f}, 1ull << 46};
  WaveformCache cache;
  // The width changes with each call, which makes 128 different keys for the same hash and
  // channel.
  for (std::size_t i = 0; i < kWaveformCacheLimit; ++i) cache.get(media_hash(1), 0, channel, 10 + i, 8);
  EXPECT_EQ(cache.size(), 128u);
  cache.get(media_hash(1), 0, channel, 10, 8);
  EXPECT_EQ(cache.size(), 128u) << "a cached image adds nothing";
  // Only the hash differs from an image already held, so the hash is part of the key.
  cache.get(media_hash(2), 0, channel, 10, 8);
  EXPECT_EQ(cache.size(), 1u) << "the 129th image empties the cache first";
}

TEST(RowMedia, WaveformScaledByTheChannelPeak) {
  // Peak 0.25 (fixed point 2^46): level √0.25 = 0.5; the loudest bin fills the height.
  const wave::EnvelopeChannel channel{{0.25f, 0.0f}, 1ull << 46};
  EXPECT_DOUBLE_EQ(waveform_level(channel), 0.5);
  const WaveformImage img = waveform_image(channel, 2, 10, waveform_level(channel));
  for (std::size_t y = 0; y < 10; ++y) {
    // Coverage is stored row by row, two values to a row, so the even places are the loud bin and
    // the odd ones the silent bin.
    EXPECT_EQ(img.coverage[y * 2], 255) << y;
    EXPECT_EQ(img.coverage[y * 2 + 1], 0) << y;
  }
  // An empty channel gets a tiny level instead of zero, which keeps a division by it defined.
  EXPECT_DOUBLE_EQ(waveform_level({{}, 0}), 0.000001);
}

MessageRow call_row() {
  MessageRow row;
  row.wave_out = 4;
  row.wave_secs = 90;
  row.timestamp = 1000;
  return row;
}

TEST(RowMedia, KeepingTheRecordingUntilItsCompanionExists) {
  MediaBoard b;
  RowMediaState st;
  AttachQueues queues;
  const CallLanes lanes{media_hash(4), media_hash(5)};
  RowMediaInputs in;
  in.lanes = &lanes;
  // Both lanes are on this device, so the placeholder comes from the absent companion and not from
  // missing data.
  in.blob_state = [](const MediaHash&) -> std::uint8_t { return 1; };
  draw_row_media(st, queues, b.place(), in, call_row());
  EXPECT_EQ(b.texts, (std::vector<std::string>{"keeping the recording…"}));
  // No bar is registered, since there is no recording yet in which to seek.
  EXPECT_TRUE(st.playback_bars.empty());
}

TEST(RowMedia, StripWithPlayheadFromDragAndPlayback) {
  MessageRow companion;
  companion.file = conversation::RowFile{};
  companion.file->file_role = 1;
  companion.file->file_hash = media_hash(6);
  const CallLanes lanes{media_hash(4), std::nullopt};
  std::vector<std::pair<std::string, MediaHash>> started;
  // Gives the state workers that only record the start. The job is dropped and the lookup finds no
  // stored envelope, so a derive is asked for and nothing runs in the background.
  const auto make = [&](RowMediaState& st) {
    st.workers = std::make_unique<EnvelopeWorkers>(
        [&](std::string name, std::function<void()>) {
          // The hash is a filler; the checks look at the name alone.
          started.emplace_back(name, MediaHash{});
          return true;
        },
        [](const EnvelopeHash&) { return std::optional<base::Bytes>(); });
  };
  struct Case {
    const char* what;
    std::optional<SeekDrag> drag;
    std::optional<wave::RecordingPlayback> playback;
    std::optional<float> playhead_x;
    std::uint8_t base;  // the times under the strip follow the display base
    std::string label;
  };
  // The playhead is at 40 plus the share times 1840: a drag to 0.5 gives 960, and 30 of 120
  // seconds gives 500. A playing recording brings its own length, hence 2:00 and not the row's
  // 1:30. In base 12, 45 seconds is 3 × 12 + 9, written 39, and 30 is 2 × 12 + 6, written 26.
  const std::vector<Case> cases = {
      {"idle", std::nullopt, std::nullopt, std::nullopt, 10, ""},
      {"dragged", SeekDrag{media_hash(6), 0.5}, std::nullopt, 40 + 0.5f * 1840, 10, "0:45 / 1:30"},
      {"dragged, dozenal", SeekDrag{media_hash(6), 0.5}, std::nullopt, 40 + 0.5f * 1840, 12,
       testing::glyphs("0:39 / 1:26")},
      {"playing", std::nullopt, wave::RecordingPlayback{media_hash(6), 30, 120}, 40 + 0.25f * 1840, 10,
       "0:30 / 2:00"},
      {"another recording plays", std::nullopt, wave::RecordingPlayback{media_hash(9), 30, 120}, std::nullopt, 10,
       ""},
  };
  for (const Case& c : cases) {
    const testing::BaseScope base(c.base);
    MediaBoard b;
    RowMediaState st;
    AttachQueues queues;
    make(st);
    st.seek_drag = c.drag;
    RowMediaInputs in;
    in.lanes = &lanes;
    in.companion = &companion;
    in.playback = c.playback;
    // Lane 4 is missing and the companion is here, so one draw exercises both the fetch and the
    // derive.
    in.blob_state = [](const MediaHash& h) -> std::uint8_t { return h == media_hash(4) ? 0 : 1; };
    draw_row_media(st, queues, b.place(), in, call_row());
    // The bar is registered even when idle, over the strip's full width, so a seek can begin
    // before anything plays.
    ASSERT_EQ(st.playback_bars.size(), 1u) << c.what;
    EXPECT_EQ(st.playback_bars[0].hash, media_hash(6));
    EXPECT_FLOAT_EQ(st.playback_bars[0].x0, 40);
    EXPECT_FLOAT_EQ(st.playback_bars[0].x1, 40 + 1840);
    if (c.playhead_x) {
      const auto x = static_cast<std::size_t>(*c.playhead_x);
      // Read one pixel below the strip's top edge, at y = 100, where the line must already be
      // visible.
      EXPECT_NE(b.board.at(x, 101), 0u) << c.what << ": the playhead crosses the strip";
      EXPECT_EQ(b.texts, (std::vector<std::string>{c.label})) << c.what;
    } else {
      // Without a playhead no times are written either, so another recording's position does not
      // leak into this row.
      EXPECT_TRUE(b.texts.empty()) << c.what;
    }
    // The own lane is missing here: it is queued for fetching every frame.
    ASSERT_EQ(queues.recording_fetches.size(), 1u) << c.what;
    EXPECT_EQ(queues.recording_fetches[0].second, media_hash(4));
  }
  // The companion on this device got its derive worker, once per hash.
  EXPECT_EQ(started.size(), cases.size());
  EXPECT_TRUE(std::ranges::all_of(started, [](const auto& s) { return s.first == "wave-env-derive"; }));
}

TEST(RowMedia, TransferBarsOnEachSide) {
  for (const bool mine : {false, true}) {
    MediaBoard b;
    RowMediaState st;
    AttachQueues queues;
    MessageRow row;
    // The side decides which map is read: send_list for our rows, transfers for theirs.
    row.is_outgoing = mine;
    row.file = conversation::RowFile{};
    row.file->file_hash = media_hash(8);
    (mine ? queues.send_list : queues.transfers)[media_hash(8)] = TransferCount{1, 4};
    RowMediaInputs in;
    draw_row_media(st, queues, b.place(mine), in, row);
    // The bar runs at the reference line + 0.55·t = 408.8, two pixels high: a
    // quarter of 1840 pixels.
    const std::size_t y = 409;
    // first starts at the largest value so that the minimum works and an empty row can be told
    // from a bar at 0.
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t x = 0; x < 1920; ++x) {
      if (b.board.at(x, y) != 0) {
        first = std::min(first, x);
        last = x;
      }
    }
    ASSERT_NE(first, SIZE_MAX) << mine;
    if (mine) {
      // last is the final filled pixel, inclusive, hence the − 1: 1879.
      EXPECT_EQ(last, 40u + 1840 - 1) << "ours ends at W − K";
    } else {
      EXPECT_EQ(first, 40u) << "theirs starts at K";
    }
    // One pixel of tolerance, as the inner end may fall on a blended edge. Together with the exact
    // outer end this fixes the bar's extent.
    EXPECT_NEAR(static_cast<double>(last - first + 1), 460.0, 1.0);
  }
}

// A file attachment of three bytes, which is where the "3 B" in the expected labels comes from.
MessageRow file_row(std::uint8_t kind, std::string name, std::uint8_t hash) {
  MessageRow row;
  row.attachment = conversation::RowAttachment{.attach_kind = kind};
  row.file = conversation::RowFile{.file_hash = media_hash(hash), .file_size = 3, .file_name = std::move(name)};
  return row;
}

// A row whose preview comes as a document asks for that document alone,
// unless it is decoded, under way or asked for already; its micro preview
// stands in meanwhile, and the decoded document is drawn in its place.
TEST(PreviewDocuments, TheRowAsksForItsDocumentOnce) {
  const MediaHash conversation = media_hash(9), document = media_hash(5);
  struct Case {
    const char* what;
    std::function<void(AttachQueues&)> set;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"new", [](AttachQueues&) {}, true},
      {"decoded", [&](AttachQueues& q) { q.preview_documents_done.insert(document); }, false},
      {"under way", [&](AttachQueues& q) { q.preview_documents_under_way.insert(document); }, false},
      {"asked already", [&](AttachQueues& q) { q.preview_document_requests.emplace_back(conversation, document); },
       false},
      {"another asked", [&](AttachQueues& q) { q.preview_document_requests.emplace_back(conversation, media_hash(6)); },
       true},
  };
  for (const Case& c : cases) {
    AttachQueues q;
    c.set(q);
    // Some cases put an entry in beforehand, so the growth is compared and not the size. The last
    // of them shows that a request for another document does not block this one.
    const std::size_t before = q.preview_document_requests.size();
    EXPECT_EQ(request_preview_document(q, conversation, document), c.asks) << c.what;
    EXPECT_EQ(q.preview_document_requests.size(), before + (c.asks ? 1 : 0)) << c.what;
  }

  MessageRow row = picture_row(media_hash(3), micro_of(4, 2));
  // The row now has both a preview hash, 3, and a document, 5. The document wins, so hash 3 must
  // not reach preview_requests.
  row.attachment->attach_pd = document;
  EXPECT_FALSE(preview_source(row)) << "its preview hash is not asked for";
  EXPECT_EQ(row_media_lines(row, {}), 6u);
  MediaBoard b;
  RowMediaState st;
  AttachQueues queues;
  const std::set<MediaHash> requested;
  RowMediaInputs in;
  in.conversation = conversation;
  in.requested = &requested;
  // Drawn twice, because a row is drawn in each frame and the second pass must not queue the
  // document again.
  for (int frame = 0; frame < 2; ++frame) draw_row_media(st, queues, b.place(), in, row);
  EXPECT_EQ(queues.preview_document_requests,
            (std::vector<std::pair<MediaHash, MediaHash>>{{conversation, document}}));
  EXPECT_TRUE(queues.preview_requests.empty());
  EXPECT_GT(b.drawn(), 0u) << "the micro preview stands in";

  // Decoded into the image cache: drawn, and nothing more is asked for.
  MediaBoard decoded;
  RowMediaState done;
  AttachQueues done_queues;
  // The image is filed under the document's hash. Nothing is put in preview_documents_done, so its
  // presence in images is enough to stop the request.
  done_queues.images[document] = types::PreviewPixels{2, 1, {0xFF0000FFu, 0xFF00FF00u}};
  draw_row_media(done, done_queues, decoded.place(), in, row);
  EXPECT_TRUE(done_queues.preview_document_requests.empty());
  ASSERT_EQ(done.attachment_targets.size(), 1u);
  EXPECT_EQ(row_media_shown(done, done_queues, row, {}), MediaShown::drawn);

  // Any kind whose preview comes as a document shows it; such an audio file is no waveform row.
  MessageRow audio = file_row(4, "a.wav", 8);
  // The file is on this device, which could make an audio row a waveform; the document takes
  // precedence and keeps the six lines of a picture.
  audio.attachment->attach_pd = document;
  EXPECT_FALSE(is_audio_file(audio));
  EXPECT_EQ(row_media_lines(audio, [](const MediaHash&) -> std::uint8_t { return 1; }), 6u);
}

TEST(RowMediaText, PlayingPercent) {
  struct Case {
    double position, length;
    std::uint32_t want;
  };
  // The share is rounded down, so 59.99 of 60 gives 99 and 100 appears only at the end. Positions
  // beyond the end stay at 100, negative ones at 0. A zero length or a NaN gives 0; turning either
  // quotient into an integer would be undefined.
  const std::vector<Case> cases = {{30, 120, 25}, {59.99, 60, 99}, {60, 60, 100}, {130, 120, 100}, {5, 0, 0},
                                   {-5, 10, 0},   {std::nan(""), 10, 0}, {5, std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(playing_percent(c.position, c.length), c.want) << c.position << "/" << c.length;
}

// A file row's text follows what its media shows: the playing recording's
// share, nothing beside a drawn preview or waveform, "…" while a picture's
// preview or an audio file's envelope on this device is missing, else the
// file's label line; other rows keep their body text.
TEST(RowMediaText, FollowsWhatTheRowShows) {
  const testing::BaseScope base(10);
  const BlobStateFn here = [](const MediaHash&) -> std::uint8_t { return 1; };
  const BlobStateFn away = [](const MediaHash&) -> std::uint8_t { return 0; };
  const Playback silent{};
  // Hash 8 is the one the audio rows carry, so this playback belongs to them. Playback of hash 9
  // must leave them unchanged.
  const Playback playing_8{media_hash(8), true, 25};
  // A one-bin envelope is enough: the row's text depends on an envelope being there, not on its
  // shape.
  const wave::Envelope envelope{{{{0.5f}, 1ull << 46}}, 1.0};
  MessageRow recording;
  recording.file = conversation::RowFile{.file_role = 1, .file_hash = media_hash(8), .file_size = 3};
  MessageRow waiting_picture = file_row(1, "a.png", 7);
  // The preview hash 3 differs from the file's 7, so an image counts only if it is filed under the
  // preview's hash.
  waiting_picture.attachment->attach_ph = media_hash(3);
  MessageRow micro_picture = file_row(1, "a.png", 7);
  micro_picture.attach_pv = micro_of(2, 2);
  struct Case {
    const char* what;
    MessageRow row;
    BlobStateFn state;
    Playback playback;
    std::function<void(RowMediaState&, AttachQueues&)> set;
    // No value and an empty string differ: no value leaves the row's body text in place, an empty
    // string means that no text stands beside the media.
    std::optional<std::string> want;
  };
  const auto none = [](RowMediaState&, AttachQueues&) {};
  // Playback is considered before the file's presence: the playing audio is not here and still
  // shows its share. A decoded preview of 0 × 0 counts as missing and keeps the "…". The hint to
  // tap is added only to labels of files that are not on this device. Text files and recordings at
  // rest give no value.
  const std::vector<Case> cases = {
      {"picture, preview missing", waiting_picture, here, silent, none, "\u2026"},
      {"picture, preview decoded", waiting_picture, here, silent,
       [](RowMediaState&, AttachQueues& q) { q.images[media_hash(3)] = types::PreviewPixels{1, 1, {0xFF000000u}}; }, ""},
      {"picture, preview decoded empty", waiting_picture, here, silent,
       [](RowMediaState&, AttachQueues& q) { q.images[media_hash(3)] = types::PreviewPixels{0, 0, {}}; }, "\u2026"},
      {"picture, micro preview", micro_picture, away, silent, none, ""},
      {"picture without any preview", file_row(1, "a.png", 7), here, silent, none, "\U0001F4CE a.png \u00B7 3\u202FB"},
      {"audio here, envelope missing", file_row(4, "a.wav", 8), here, silent, none, "\u2026"},
      {"audio here, waveform drawn", file_row(4, "a.wav", 8), here, silent,
       [&](RowMediaState& st, AttachQueues&) { st.envelopes[media_hash(8)] = envelope; }, ""},
      {"audio not here", file_row(4, "a.wav", 8), away, silent, none,
       "\U0001F4CE a.wav \u00B7 3\u202FB \u2014 tap for actions"},
      {"audio playing", file_row(4, "a.wav", 8), away, playing_8, none, "\u25A0 playing \u00B7 25%"},
      {"audio, another plays", file_row(4, "a.wav", 8), here, Playback{media_hash(9), true, 25}, none, "\u2026"},
      {"document without preview", file_row(9, "a.pdf", 7), away, silent, none,
       "\U0001F4CE a.pdf \u00B7 3\u202FB \u2014 tap for actions"},
      {"text file", file_row(5, "a.txt", 7), here, silent, none, std::nullopt},
      {"recording playing", recording, here, Playback{media_hash(8), true, 50}, none, "\u25A0 playing \u00B7 50%"},
      {"recording", recording, here, silent, none, std::nullopt},
  };
  for (const Case& c : cases) {
    RowMediaState st;
    AttachQueues queues;
    c.set(st, queues);
    // Asked without drawing the row first, so the text must follow from the caches and the state
    // function alone.
    EXPECT_EQ(attachment_row_text(st, queues, c.row, c.state, c.playback), c.want) << c.what;
  }
}

}  // namespace
}  // namespace qorvat::ui
