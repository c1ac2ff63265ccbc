#include "qorvat/ui/qorvat_app/status/viewer_decode.hpp"

#include <memory>
#include <string>
#include <utility>

#include "farnu/bytes_file.hpp"
#include "farnu/imported_view.hpp"
#include "farnu/rendered_image.hpp"
#include "farnu/tiff_walk.hpp"
#include "hespur/import_readers.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;

void refused(std::string_view name, std::string_view why) {
  logging::log_record(logging::Level::warn, "VIEWER: {} shows no picture: {}",
                      {LogValue::of_text(std::string(name)), LogValue::of_text(std::string(why))});
}

}  // namespace

std::optional<ViewerImage> decode_viewer_image(base::ByteView bytes, std::string_view name,
                                               std::atomic<std::uint32_t>& progress) {
  const std::string shown = name.empty() ? std::string("attachment") : std::string(name);
  auto imported = farnu::import_image_bytes(shown, bytes, hespur::import_readers());
  if (!imported) {
    refused(shown, imported.error());
    return std::nullopt;
  }
  progress.store(32768, std::memory_order_relaxed);
  std::optional<farnu::TiffCharacterization> tags;
  if (auto walked = farnu::read_tiff_characterization(farnu::BytesFile(bytes))) tags = std::move(*walked);
  auto rendered = farnu::render_image_document(farnu::document_with_view(std::move(*imported)), std::move(tags),
                                               shown, bytes.size(), true);
  if (!rendered) {
    refused(shown, rendered.error());
    return std::nullopt;
  }
  // The rendering is turned upright by the orientation the file states.
  ViewerImage image;
  image.width = static_cast<std::uint32_t>(rendered->display_width);
  image.height = static_cast<std::uint32_t>(rendered->display_height);
  image.pixels = std::move(rendered->display_pixels);
  image.metadata.emplace_back("title", std::move(rendered->title));
  for (std::string& line : rendered->info_lines) image.metadata.emplace_back("info", std::move(line));
  image.document = std::move(rendered->document);
  progress.store(65535, std::memory_order_relaxed);
  return image;
}

void start_viewer_decode(QorvatApp& app) {
  std::optional<ImageViewer>& viewer = app.conversation_screen.image_viewer;
  if (!viewer || !app.worker_channels || !app.services) return;
  viewer->loading = true;
  viewer->decode_progress = std::make_shared<std::atomic<std::uint32_t>>(0);
  auto body = [services = app.services, tx = app.worker_channels->image_viewer.tx, wake = app.event_wake,
               hash = viewer->hash, name = viewer->caption, progress = viewer->decode_progress]() mutable {
    std::optional<ViewerImage> image;
    if (const std::optional<base::Bytes> bytes = storage::read_whole_blob(*services, hash); !bytes) {
      refused(name, "its blob would not read");
    } else {
      image = decode_viewer_image(*bytes, name, *progress);
    }
    (void)tx.send(ViewerDecodeResult{hash, std::move(image)});
    base::post_event(wake, kWakeEvent);
  };
  if (!app.thread_starter("viewer-decode", std::move(body))) {
    viewer->loading = false;
    viewer->failed = true;
    logging::log_record(logging::Level::error, "VIEWER: the decode thread did not start");
  }
}

}  // namespace qorvat::ui
