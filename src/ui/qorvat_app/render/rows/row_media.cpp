#include "qorvat/ui/qorvat_app/render/rows/row_media.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/types/attach_kind.hpp"

namespace qorvat::ui {

using types::AttachKind;

std::optional<PreviewSource> preview_source(const conversation::MessageRow& row) {
  if (!row.attachment || conversation::dimensions_tag(*row.attachment) == 2) return std::nullopt;
  const AttachKind kind = types::attach_kind_from_byte(row.attachment->attach_kind);
  const std::optional<MediaHash>& preview = row.attachment->attach_ph;
  switch (kind) {
    case AttachKind::Image:
    case AttachKind::RawImage:
      if (preview) return PreviewSource{*preview, false};
      return std::nullopt;
    case AttachKind::Document:
      if (preview) return PreviewSource{*preview, false};
      if (row.file) return PreviewSource{row.file->file_hash, true};
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<MediaHash> preview_document(const conversation::MessageRow& row) {
  if (!row.attachment) return std::nullopt;
  return row.attachment->attach_pd;
}

bool request_preview_document(AttachQueues& queues, const MediaHash& conversation, const MediaHash& document) {
  if (queues.preview_documents_done.contains(document) || queues.preview_documents_under_way.contains(document)) {
    return false;
  }
  if (std::ranges::any_of(queues.preview_document_requests, [&](const auto& r) { return r.second == document; })) {
    return false;
  }
  queues.preview_document_requests.emplace_back(conversation, document);
  return true;
}

PreviewLookup look_up_preview(const AttachQueues& queues, const std::set<MediaHash>& requested,
                              const PreviewSource& source, std::uint8_t blob_state) {
  if (const auto it = queues.images.find(source.hash); it != queues.images.end()) {
    return it->second ? PreviewLookup::drawn : PreviewLookup::pending;
  }
  if (queues.previews_in_flight.contains(source.hash)) return PreviewLookup::in_flight;
  if (std::ranges::any_of(queues.preview_requests, [&](const PreviewRequest& r) { return r.hash == source.hash; })) {
    return PreviewLookup::queued_already;
  }
  if (source.source_is_file && blob_state != 1) return PreviewLookup::not_here;
  if (!source.source_is_file && blob_state == 0 && requested.contains(source.hash)) return PreviewLookup::requested;
  return PreviewLookup::queue;
}

const types::PreviewPixels* preview_or_request(AttachQueues& queues, const std::set<MediaHash>& requested,
                                               const MediaHash& conversation, const PreviewSource& source,
                                               std::uint8_t blob_state) {
  switch (look_up_preview(queues, requested, source, blob_state)) {
    case PreviewLookup::drawn: return &*queues.images.at(source.hash);
    case PreviewLookup::queue:
      queues.preview_requests.push_back({blob_state != 0, conversation, source.hash, source.source_is_file});
      return nullptr;
    default: return nullptr;
  }
}

std::optional<double> upload_fraction(const AttachQueues& queues, const MediaHash& hash) {
  const auto it = queues.send_list.find(hash);
  if (it == queues.send_list.end()) return std::nullopt;
  if (it->second.total == 0) return 0.0;
  return std::min(1.0, static_cast<double>(it->second.done) / it->second.total);
}

double waveform_level(const wave::EnvelopeChannel& channel) {
  return std::max(std::sqrt(std::ldexp(static_cast<double>(channel.peak), -48)), 0.000001);
}

WaveformImage waveform_image(const wave::EnvelopeChannel& channel, std::size_t width, std::size_t height,
                             double level) {
  WaveformImage out{width, height, std::vector<std::uint8_t>(width * height, 0)};
  const std::size_t bins = channel.levels.size();
  if (width == 0 || height == 0 || bins == 0) return out;
  const double scale = 1.0 / std::max(level, 0.000001);
  const double middle = static_cast<double>(height) / 2.0;
  for (std::size_t x = 0; x < width; ++x) {
    const std::size_t from = x * bins / width, to = std::max(from + 1, (x + 1) * bins / width);
    double sum = 0;
    for (std::size_t b = from; b < std::min(to, bins); ++b) sum += channel.levels[b];
    const double amplitude = std::sqrt(std::max(0.0, sum / static_cast<double>(to - from))) * scale;
    const double half = std::clamp(amplitude, 0.0, 1.0) * middle;
    for (std::size_t y = 0; y < height; ++y) {
      // Coverage of the row's span [y, y + 1) by [middle − half, middle + half].
      const double lo = std::max(static_cast<double>(y), middle - half);
      const double hi = std::min(static_cast<double>(y + 1), middle + half);
      if (hi > lo) out.coverage[y * width + x] = static_cast<std::uint8_t>(std::lround((hi - lo) * 255.0));
    }
  }
  return out;
}

const WaveformImage& WaveformCache::get(const MediaHash& hash, std::uint8_t lane, const wave::EnvelopeChannel& channel,
                                        std::size_t width, std::size_t height) {
  const auto key = std::tuple{hash, lane, width, height};
  if (const auto it = images_.find(key); it != images_.end()) return it->second;
  if (images_.size() >= kWaveformCacheLimit) images_.clear();
  return images_.emplace(key, waveform_image(channel, width, height, waveform_level(channel))).first->second;
}

std::optional<double> played_fraction(std::optional<double> drag, std::optional<double> position, double length) {
  if (drag) return std::clamp(*drag, 0.0, 1.0);
  if (position) return length > 0 ? std::clamp(*position / length, 0.0, 1.0) : 0.0;
  return std::nullopt;
}

}  // namespace qorvat::ui
