// The first page of a PDF for display, rendered by poppler at the scale the page
// needs to fit the target (at most four pixels a point) over opaque white.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "display_steps.hpp"
#include "farnu/limits.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"

namespace qorvat::attachments {
namespace {

// An A4 page, for a page whose box says nothing.
constexpr double kA4Width = 595.276, kA4Height = 841.89;

void quiet(const std::string&, void*) {}

// poppler writes its complaints about a malformed file to the standard error;
// they are no concern of the program's.
void silence_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

std::optional<DisplayImage> render_first_page(base::ByteView bytes, std::uint64_t max_side) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  silence_poppler();
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (!doc || doc->is_locked() || doc->pages() < 1) return std::nullopt;
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return std::nullopt;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  double w = box.width(), h = box.height();
  if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) {
    w = kA4Width;
    h = kA4Height;
  }
  const auto turn = page->orientation();
  if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(w, h);
  const double scale = pdf_render_scale(w, h, max_side);
  if (!(scale > 0.0)) return std::nullopt;
  // Both sides stay within max_side (or four pixels a point): the caps hold.
  if (!farnu::check_picture_size(static_cast<std::uint64_t>(std::ceil(w * scale)) + 1,
                                 static_cast<std::uint64_t>(std::ceil(h * scale)) + 1, 4 + 3 + 12)) {
    return std::nullopt;
  }
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_argb32);
  renderer.set_paper_color(0xFFFFFFFFu);
  const poppler::image image = renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  const std::size_t iw = static_cast<std::size_t>(image.width()), ih = static_cast<std::size_t>(image.height());
  if (iw > max_side + 2 || ih > max_side + 2) return std::nullopt;
  base::Bytes rgb(iw * ih * 3);
  const char* data = image.const_data();
  for (std::size_t y = 0; y < ih; ++y) {
    const char* row = data + y * static_cast<std::size_t>(image.bytes_per_row());
    for (std::size_t x = 0; x < iw; ++x) {
      std::uint32_t argb = 0;
      std::memcpy(&argb, row + 4 * x, 4);
      std::uint8_t* to = rgb.data() + (y * iw + x) * 3;
      to[0] = static_cast<std::uint8_t>(argb >> 16);
      to[1] = static_cast<std::uint8_t>(argb >> 8);
      to[2] = static_cast<std::uint8_t>(argb);
    }
  }
  std::vector<float> linear = srgb8_to_working_linear(rgb, iw, ih);
  return detail::finish_display(std::move(linear), iw, ih, max_side, static_cast<std::uint32_t>(std::lround(w)),
                                static_cast<std::uint32_t>(std::lround(h)));
}

}  // namespace

std::optional<DisplayImage> display_pdf(base::ByteView bytes, std::uint64_t max_side) {
  try {
    return render_first_page(bytes, max_side);
  } catch (const std::exception&) {
    // poppler's own failures (a malformed file it gives up on, memory) are no picture.
    return std::nullopt;
  }
}

}  // namespace qorvat::attachments
