#include <algorithm>
#include <cmath>
#include <utility>

#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/shape.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using types::AttachKind;
using vimra::paint::PixelRect;

constexpr std::size_t kPreviewLines = 6, kAudioLines = 4, kStripLines = 2;
constexpr std::uint32_t kOwnLane = 0xFF4B4B4Bu;

AttachKind media_kind_of(const MessageRow& row) {
  return types::attach_kind_from_byte(row.attachment ? row.attachment->attach_kind : 0);
}

bool shows_preview(const MessageRow& row) {
  if (!row.attachment) return false;
  if (preview_document(row)) return true;
  const AttachKind k = media_kind_of(row);
  if (k != AttachKind::Image && k != AttachKind::RawImage && k != AttachKind::Document) return false;
  return preview_source(row).has_value() || types::micro_preview_valid(row.attach_pv);
}

std::uint8_t media_state_of(const BlobStateFn& blob_state, const MediaHash& hash) { return blob_state ? blob_state(hash) : 0; }

bool shows_audio(const MessageRow& row, const BlobStateFn& blob_state) {
  return is_audio_file(row) && media_state_of(blob_state, row.file->file_hash) != 0;
}

// The row's preview pixels from the image cache, when decoded and not empty:
// those of its preview document, else those of its preview source.
const types::PreviewPixels* cached_preview(const AttachQueues& queues, const MessageRow& row) {
  std::optional<MediaHash> key = preview_document(row);
  if (!key) {
    if (const std::optional<PreviewSource> source = preview_source(row)) key = source->hash;
  }
  if (!key) return nullptr;
  const auto it = queues.images.find(*key);
  if (it == queues.images.end() || !it->second || it->second->width == 0 || it->second->height == 0) return nullptr;
  return &*it->second;
}

bool shows_strip(const MessageRow& row) { return row.wave_out == 4 || row.wave_out == 5; }

std::int64_t media_px(float v) { return std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0; }

// Coverage bytes in `colour` under the canvas at (x, y), inside `clip`.
void paint_coverage(const vimra::paint::Canvas& canvas, const WaveformImage& img, std::int64_t x, std::int64_t y,
                    std::uint32_t colour, const PixelRect& clip) {
  const std::uint32_t alpha = colour >> 24;
  PixelRect drawn{};
  bool any = false;
  for (std::size_t r = 0; r < img.height; ++r) {
    const std::int64_t cy = y + static_cast<std::int64_t>(r);
    if (cy < static_cast<std::int64_t>(clip.min_y) || cy >= static_cast<std::int64_t>(clip.max_y)) continue;
    std::uint32_t* row = canvas.row(static_cast<std::size_t>(cy)).data();
    for (std::size_t c = 0; c < img.width; ++c) {
      const std::int64_t cx = x + static_cast<std::int64_t>(c);
      const std::uint8_t cov = img.coverage[r * img.width + c];
      if (cov == 0 || cx < static_cast<std::int64_t>(clip.min_x) || cx >= static_cast<std::int64_t>(clip.max_x)) continue;
      row[cx] = vimra::paint::under(row[cx], alpha * cov / 255, colour);
      const PixelRect p{static_cast<std::size_t>(cx), static_cast<std::size_t>(cy), static_cast<std::size_t>(cx) + 1,
                        static_cast<std::size_t>(cy) + 1};
      drawn = any ? PixelRect{std::min(drawn.min_x, p.min_x), std::min(drawn.min_y, p.min_y),
                              std::max(drawn.max_x, p.max_x), std::max(drawn.max_y, p.max_y)}
                  : p;
      any = true;
    }
  }
  if (any) canvas.grow_damage(drawn);
}

void draw_preview(RowMediaState& st, AttachQueues& queues, const RowMediaPlace& p, const RowMediaInputs& in,
                  const MessageRow& row) {
  const std::optional<PreviewSource> source = preview_source(row);
  const types::PreviewPixels* pixels = nullptr;
  if (const std::optional<MediaHash> document = preview_document(row)) {
    pixels = cached_preview(queues, row);
    if (pixels == nullptr) request_preview_document(queues, in.conversation, *document);
  } else if (source && in.requested != nullptr) {
    pixels = preview_or_request(queues, *in.requested, in.conversation, *source,
                                media_state_of(in.blob_state, source->hash));
  }
  std::optional<types::PreviewPixels> micro;
  if (pixels == nullptr) {
    micro = types::decode_micro_preview(row.attach_pv);
    if (micro) pixels = &*micro;
  }
  if (pixels == nullptr || pixels->width == 0 || pixels->height == 0) return;
  double iw = pixels->width, ih = pixels->height;
  if (row.attachment->attach_w && row.attachment->attach_h && *row.attachment->attach_w != 0) {
    iw = *row.attachment->attach_w;
    ih = std::max<std::uint32_t>(*row.attachment->attach_h, 1);
  }
  // The box keeps the image's proportions and shrinks to the list's width.
  double bh = static_cast<double>(kPreviewLines) * p.line - 0.3 * p.line;
  double bw = bh * iw / ih;
  if (bw > p.width) {
    bh *= p.width / bw;
    bw = p.width;
  }
  const float x0 = p.right ? p.margin + p.width - static_cast<float>(bw) : p.margin;
  const float y0 = p.top;
  std::vector<std::uint32_t> canvas_pixels(pixels->pixels.size());
  std::ranges::transform(pixels->pixels, canvas_pixels.begin(),
                         [](std::uint32_t c) { return vimra::paint::canvas_colour(c & 0xFFFFFFu); });
  PixelRect clip = p.list;
  const MediaHash blob = row.file ? row.file->file_hash : source ? source->hash : MediaHash{};
  const bool delivered = in.delivered != nullptr && std::ranges::find(*in.delivered, blob) != in.delivered->end();
  if (row.is_outgoing && !delivered) {
    if (const std::optional<double> part = upload_fraction(queues, blob)) {
      clip.max_x = std::min<std::size_t>(clip.max_x, static_cast<std::size_t>(std::max<std::int64_t>(
                                                         0, media_px(x0 + static_cast<float>(*part * bw)))));
      clip.max_x = std::max(clip.max_x, clip.min_x);
    }
  }
  vimra::paint::draw_image_fit(p.canvas, canvas_pixels, pixels->width, pixels->height, clip,
                               x0 + static_cast<float>(bw / 2), y0 + static_cast<float>(bh / 2), static_cast<float>(bw),
                               static_cast<float>(bh));
  st.attachment_targets.push_back({blob, x0, y0, x0 + static_cast<float>(bw), y0 + static_cast<float>(bh),
                                   row.attachment->attach_kind, row.is_outgoing});
}

// Looks an envelope up, starting a worker for it when none runs; null while missing.
const wave::Envelope* envelope_or_start(RowMediaState& st, const char* name, const MediaHash& hash) {
  if (const auto it = st.envelopes.find(hash); it != st.envelopes.end()) return &it->second;
  if (st.workers && !st.workers->pending(hash)) st.workers->request(name, hash);
  return nullptr;
}

void draw_audio(RowMediaState& st, const RowMediaPlace& p, const RowMediaInputs& in, const MessageRow& row) {
  const MediaHash& hash = row.file->file_hash;
  const wave::Envelope* env =
      st.envelopes.contains(hash) || in.identity ? envelope_or_start(st, "music-env", hash) : nullptr;
  if (env == nullptr || env->channels.empty()) return;
  const auto w = static_cast<std::size_t>(std::max(0.0f, p.width));
  const float band = static_cast<float>(kAudioLines) * p.line - 0.3f * p.line;
  const auto lane_h = static_cast<std::size_t>(std::max(1.0f, band / static_cast<float>(env->channels.size())));
  for (std::size_t c = 0; c < env->channels.size(); ++c) {
    const WaveformImage& img = st.waveforms.get(hash, static_cast<std::uint8_t>(4 + c), env->channels[c], w, lane_h);
    paint_coverage(p.canvas, img, media_px(p.margin), media_px(p.top) + static_cast<std::int64_t>(c * lane_h), p.text_colour, p.list);
  }
  st.attachment_targets.push_back({hash, p.margin, p.top, p.margin + p.width, p.top + band, row.attachment->attach_kind,
                                   row.is_outgoing});
}

void draw_strip(RowMediaState& st, AttachQueues& queues, const RowMediaPlace& p, const RowMediaInputs& in,
                const MessageRow& row) {
  const float strip_h = static_cast<float>(kStripLines) * p.line - 0.3f * p.line;
  if (in.companion == nullptr || !in.companion->file) {
    const std::uint32_t dim = ((p.text_colour >> 24) / 4) << 24 | (p.text_colour & 0xFFFFFFu);
    p.renderer.draw_run(p.canvas, text::ui_text(text::ui_key<566>()).to_string(),
                        vimra::text::TextStyle{"Oxanium", 0.8f * p.text_size, dim, 0, 1, 0, 500}, p.list,
                        p.margin + p.width / 2, p.top + strip_h / 2);
    return;
  }
  const auto w = static_cast<std::size_t>(std::max(0.0f, p.width));
  const auto lane_h = static_cast<std::size_t>(std::max(1.0f, strip_h / 2));
  const std::array<std::optional<MediaHash>, 2> lanes = {in.lanes ? in.lanes->mine : std::nullopt,
                                                         in.lanes ? in.lanes->theirs : std::nullopt};
  for (std::uint8_t lane = 0; lane < 2; ++lane) {
    if (!lanes[lane]) continue;
    const MediaHash& hash = *lanes[lane];
    if (const auto it = st.envelopes.find(hash); it != st.envelopes.end()) {
      if (it->second.channels.empty()) continue;
      const WaveformImage& img = st.waveforms.get(hash, lane, it->second.channels[0], w, lane_h);
      paint_coverage(p.canvas, img, media_px(p.margin), media_px(p.top) + lane * static_cast<std::int64_t>(lane_h),
                     lane == 0 ? kOwnLane : p.title_colour, p.list);
      continue;
    }
    if (st.workers && st.workers->pending(hash)) continue;
    const std::uint8_t s = media_state_of(in.blob_state, hash);
    if (s == 0) {
      queues.recording_fetches.emplace_back(in.conversation, hash);
    } else if (s == 1 && st.workers) {
      st.workers->request("wave-env", hash);
    }
  }
  const MediaHash& recording = in.companion->file->file_hash;
  if (media_state_of(in.blob_state, recording) == 1) envelope_or_start(st, "wave-env-derive", recording);

  const bool playing = in.playback && in.playback->hash == recording;
  const bool dragging = st.seek_drag && st.seek_drag->hash == recording;
  const std::optional<double> fraction =
      played_fraction(dragging ? std::optional(st.seek_drag->fraction) : std::nullopt,
                      playing ? std::optional(in.playback->position) : std::nullopt, playing ? in.playback->length : 0);
  const auto env = st.envelopes.find(recording);
  const double own_length = env != st.envelopes.end() ? env->second.seconds : static_cast<double>(row.wave_secs);
  const double duration = playing ? in.playback->length : own_length;
  if (fraction && (playing || dragging)) {
    const float thick = std::max(std::floor(p.zoom), 1.0f);
    vimra::paint::fill_rect_under(p.canvas, media_px(p.margin + static_cast<float>(*fraction) * p.width), media_px(p.top),
                                  static_cast<std::size_t>(thick), static_cast<std::size_t>(std::max(1.0f, strip_h)),
                                  theme::kInk, p.list);
    const std::string shown = text::ui_text(text::ui_key<567>(
        format_call_duration(static_cast<std::int64_t>(duration * *fraction)),
        format_call_duration(static_cast<std::int64_t>(duration)))).to_string();
    p.renderer.draw_run(p.canvas, shown, vimra::text::TextStyle{"Oxanium", 0.7f * p.text_size, p.text_colour}, p.list,
                        p.margin + p.width / 2, p.top + strip_h + 0.2f * p.line);
  }
  st.playback_bars.push_back({recording, duration, p.margin, p.margin + p.width, p.top, p.top + strip_h,
                              row.is_outgoing, p.active});
}

void draw_transfer(AttachQueues& queues, const RowMediaPlace& p, const RowMediaInputs& in, const MessageRow& row) {
  if (!row.file) return;
  const MediaHash& hash = row.file->file_hash;
  const float thick = 2.0f * std::max(p.zoom, 1.0f);
  const float y = p.reference + 0.55f * p.text_size;
  const auto canvas_w = static_cast<std::size_t>(p.canvas.width());
  const bool looked_up = row.is_outgoing || media_state_of(in.blob_state, hash) == 1;
  if (looked_up && queues.pushing.contains(hash)) {
    vimra::paint::fill_rect_under(p.canvas, 0, media_px(p.row_top), canvas_w,
                                  static_cast<std::size_t>(std::max(0.0f, p.row_bottom - p.row_top)), theme::kRowsOverlay,
                                  p.list);
    vimra::paint::fill_rect_under(p.canvas, 0, media_px(y), canvas_w, static_cast<std::size_t>(thick), theme::kMark, p.list);
  }
  std::optional<double> part;
  if (row.is_outgoing) {
    part = upload_fraction(queues, hash);
  } else if (const auto it = queues.transfers.find(hash); it != queues.transfers.end() && it->second.total > 0 &&
                                                             it->second.done < it->second.total) {
    part = std::min(1.0, static_cast<double>(it->second.done) / it->second.total);
  }
  if (!part || *part >= 1.0) return;
  const float len = static_cast<float>(*part) * p.width;
  const float x = row.is_outgoing ? p.margin + p.width - len : p.margin;
  vimra::paint::fill_rect_under(p.canvas, media_px(x), media_px(y), static_cast<std::size_t>(std::max(0.0f, len)),
                                static_cast<std::size_t>(thick), theme::kMark, p.list);
}

}  // namespace

void start_row_media_frame(QorvatApp& app) {
  RowMediaState& st = app.row_media;
  st.attachment_targets.clear();
  st.playback_bars.clear();
  if (!st.workers) {
    st.workers = std::make_unique<EnvelopeWorkers>(
        app.thread_starter,
        [services = app.services](const EnvelopeHash& hash) { return storage::read_whole_blob(*services, hash); },
        [proxy = app.event_proxy] {
          if (proxy) proxy->send_event(kWakeEvent);
        });
  }
  // A long recording or a music file is stored in chunks: the workers load
  // blobs whole through their manifest once the identity is known.
  if (const std::optional<std::array<std::uint8_t, 32>> seed = app::identity_seed_copy(app); seed != st.workers_seed) {
    st.workers_seed = seed;
    st.workers->set_reader([services = app.services, seed](const EnvelopeHash& hash) {
      return seed ? storage::load_blob_verified(*services, *seed, hash) : storage::read_whole_blob(*services, hash);
    });
  }
}

void hand_recording_fetches(QorvatApp& app, const MediaHash& contact) {
  for (const auto& [conversation, hash] : std::exchange(app.attach_queues.recording_fetches, {})) {
    app.attach_request_queue.push_back({contact, hash});
  }
}

void take_preview_documents(QorvatApp& app) {
  AttachQueues& q = app.attach_queues;
  if (q.preview_document_requests.empty()) return;
  const ConversationSeams& seams = app.conversation_screen.seams;
  for (const auto& [conversation, document] : std::exchange(q.preview_document_requests, {})) {
    if (q.preview_documents_done.contains(document) || q.preview_documents_under_way.contains(document)) continue;
    const std::uint8_t s = media_state_of(seams.blob_state, document);
    if (s == 1) {
      if (seams.decode_preview_document && seams.decode_preview_document(app, conversation, document)) {
        q.preview_documents_under_way.insert(document);
      }
    } else if (s == 0) {
      if (const std::optional<std::size_t> contact = contact_index_for_token(app, conversation)) {
        app.attach_request_queue.push_back({app.contacts[*contact].id, document});
      }
    }
  }
}

MediaShown row_media_shown(const RowMediaState& state, const AttachQueues& queues, const MessageRow& row,
                           const BlobStateFn& blob_state) {
  if (shows_strip(row)) return MediaShown::none;
  if (shows_preview(row)) {
    if (cached_preview(queues, row) != nullptr || types::micro_preview_valid(row.attach_pv)) {
      return MediaShown::drawn;
    }
    const AttachKind k = media_kind_of(row);
    return k == AttachKind::Image || k == AttachKind::RawImage ? MediaShown::missing : MediaShown::none;
  }
  if (shows_audio(row, blob_state)) {
    const auto env = state.envelopes.find(row.file->file_hash);
    if (env == state.envelopes.end()) return MediaShown::missing;
    return env->second.channels.empty() ? MediaShown::none : MediaShown::drawn;
  }
  return MediaShown::none;
}

bool take_finished_envelopes(QorvatApp& app) {
  RowMediaState& st = app.row_media;
  return st.workers && !st.workers->drain(st.envelopes).empty();
}

std::size_t row_media_lines(const MessageRow& row, const BlobStateFn& blob_state) {
  if (shows_strip(row)) return kStripLines;
  if (shows_preview(row)) return kPreviewLines;
  if (shows_audio(row, blob_state)) return kAudioLines;
  return 0;
}

void draw_row_media(RowMediaState& state, AttachQueues& queues, const RowMediaPlace& place, const RowMediaInputs& in,
                    const MessageRow& row) {
  if (shows_strip(row)) {
    draw_strip(state, queues, place, in, row);
  } else if (shows_preview(row)) {
    draw_preview(state, queues, place, in, row);
  } else if (shows_audio(row, in.blob_state)) {
    draw_audio(state, place, in, row);
  }
  draw_transfer(queues, place, in, row);
}

}  // namespace qorvat::ui
