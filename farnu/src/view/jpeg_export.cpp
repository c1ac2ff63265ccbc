#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/format.hpp"
#include "farnu/convert.hpp"
#include "farnu/jpeg_export.hpp"
#include "base/numbered_file.hpp"

namespace farnu {

namespace {

// The encoder writes the file through one buffer of this size.
constexpr std::size_t kWriteBuffer = 8192;

struct ExportErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void export_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ExportErrors*>(cinfo->err);
  e->mgr.format_message(cinfo, e->text);
  std::longjmp(e->jump, 1);
}

void export_quiet(j_common_ptr) {}

// The encoder's destination: a full buffer goes to the pending file; a write
// that fails is kept and ends the encode through the error's long jump.
struct PendingDestination {
  jpeg_destination_mgr pub;
  base::PendingFile* file;
  ExportErrors* errors;
  std::optional<base::FileError> failure;
  JOCTET buffer[kWriteBuffer];
};

void destination_init(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<PendingDestination*>(cinfo->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kWriteBuffer;
}

void destination_write(PendingDestination* d, std::size_t n) {
  if (n == 0) return;
  if (auto r = d->file->append(base::ByteView(d->buffer, n)); !r) {
    d->failure = r.error();
    std::longjmp(d->errors->jump, 1);
  }
}

boolean destination_full(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<PendingDestination*>(cinfo->dest);
  destination_write(d, kWriteBuffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kWriteBuffer;
  return TRUE;
}

void destination_term(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<PendingDestination*>(cinfo->dest);
  destination_write(d, kWriteBuffer - d->pub.free_in_buffer);
}

// The sRGB bytes of the rows, a band at a time: while the encoder compresses one
// band, the next converts on the data-parallel pool, so the conversion hides
// behind the encoder's own time. The encoder copies each row it is given, so a
// band's buffer is free again once its rows are written.
class BandFeed {
 public:
  static constexpr std::uint32_t kRows = 128;

  BandFeed(std::span<const std::int32_t> samples, std::uint32_t width, std::uint32_t height, float gain, bool tone)
      : samples_(samples), width_(width), height_(height), gain_(gain), tone_(tone) {
    for (auto& b : buffers_) b.resize(std::size_t{std::min(kRows, height)} * width * 3);
    start(0);
  }
  BandFeed(const BandFeed&) = delete;
  BandFeed& operator=(const BandFeed&) = delete;
  ~BandFeed() { tasks_.wait(); }

  // The bytes of band `k` (rows k × kRows on), once converted; starts band k + 1.
  const std::uint8_t* band(std::uint32_t k) {
    tasks_.wait();
    start(k + 1);
    return buffers_[k % 2].data();
  }

 private:
  void start(std::uint32_t k) {
    const std::size_t first = std::size_t{k} * kRows;
    if (first >= height_) return;
    const std::size_t rows = std::min<std::size_t>(kRows, height_ - first), row = std::size_t{width_} * 3;
    tasks_.run([this, k, first, rows, row] {
      const auto in = samples_.subspan(first * row, rows * row);
      const auto out = std::span(buffers_[k % 2]).first(rows * row);
      // The sizes were checked before the first band: a row of whole pixels each.
      (void)encode_srgb8_rows(out, in, width_, gain_, kRenderRgbToSrgb, tone_);
    });
  }

  std::span<const std::int32_t> samples_;
  std::uint32_t width_, height_;
  float gain_;
  bool tone_;
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  tbb::task_group tasks_;
};

// Everything with a destructor lives with the caller, made before the jump
// point, so an encoder error's long jump skips none. Returns false with the
// encoder's message or the failed write in `dest.failure`.
bool encode_rgb8(BandFeed& feed, std::uint32_t width, std::uint32_t height, PendingDestination& dest,
                 ExportErrors& errors) {
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = export_fail;
  errors.mgr.output_message = export_quiet;
  dest.errors = &errors;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = destination_init;
  dest.pub.empty_output_buffer = destination_full;
  dest.pub.term_destination = destination_term;
  cinfo.dest = &dest.pub;
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 2;
  cinfo.density_unit = 0;
  cinfo.X_density = 1;
  cinfo.Y_density = 1;
  cinfo.write_Adobe_marker = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t row = std::size_t{width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION first = cinfo.next_scanline;
    const std::uint8_t* band = feed.band(first / BandFeed::kRows);
    const JDIMENSION rows = std::min<JDIMENSION>(BandFeed::kRows, cinfo.image_height - first);
    for (JDIMENSION r = 0; r < rows; ++r) {
      JSAMPROW line = const_cast<JSAMPROW>(band + r * row);
      jpeg_write_scanlines(&cinfo, &line, 1);
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

std::string export_error(const std::filesystem::path& path, const base::FileError& e) {
  return base::format("{}: {}", path.string(), e.message());
}

}  // namespace

std::expected<std::filesystem::path, std::string> encode_view_jpeg(std::span<const std::int32_t> samples,
                                                                   std::uint32_t width, std::uint32_t height,
                                                                   bool tone_curve, float exposure_ev,
                                                                   const std::filesystem::path& path,
                                                                   base::FileSystem& fs) {
  if (samples.size() != std::size_t{width} * height * 3) {
    return std::unexpected(base::format("linear buffer {} != {}×{}×3", samples.size(), width, height));
  }
  if (width > 65535 || height > 65535) {
    return std::unexpected(base::format("{}×{} exceeds JPEG's 65535 dimension limit", width, height));
  }
  if (width == 0 || height == 0) return std::unexpected(base::format("an empty {}×{} view", width, height));
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(base::format("{}: not a file name", path.string()));
  }

  const float gain = std::exp2(exposure_ev) / 65535.0f;
  BandFeed feed(samples, width, height, gain, tone_curve);

  const std::filesystem::path folder_path = path.has_parent_path() ? path.parent_path() : ".";
  auto folder = fs.open_folder(folder_path);
  if (!folder) return std::unexpected(export_error(path, folder.error()));
  const std::string temp_prefix = "." + name + ".";
  auto pending = base::PendingFile::create(fs, folder->get(),
                                           {.temp_prefix = temp_prefix, .temp_suffix = ".part",
                                            .mode = base::FileMode::shared_file});
  if (!pending) return std::unexpected(export_error(path, pending.error()));

  {
    ExportErrors errors{};
    auto dest = std::make_unique<PendingDestination>();
    dest->file = &*pending;
    if (!encode_rgb8(feed, width, height, *dest, errors)) {
      if (dest->failure) return std::unexpected(export_error(path, *dest->failure));
      return std::unexpected(base::format("{}: {}", path.string(), errors.text));
    }
  }

  // A taken name is never replaced: the finished file goes to the next number.
  return base::publish_numbered(*pending, path);
}

}  // namespace farnu
