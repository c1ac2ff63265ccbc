#pragma once
// Pictures made at test time: ImageMagick, cwebp and cjxl write files into the
// sandbox, libpng writes PNGs in memory, and a one-page PDF is written by hand.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::attachments::testing {

inline base::Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs a tool; throws with the command when it fails.
inline void run_tool(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// ImageMagick's `convert ARGS OUT` in `dir`; the bytes written.
inline base::Bytes magick(const std::filesystem::path& dir, const std::string& args, const std::string& out) {
  run_tool("convert " + args + " '" + (dir / out).string() + "'");
  return read_file(dir / out);
}

// w × h RGB bytes as a PNG.
inline base::Bytes png_of(const base::Bytes& rgb, std::uint32_t w, std::uint32_t h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) throw std::runtime_error("png size");
  base::Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) throw std::runtime_error("png");
  out.resize(size);
  return out;
}

// The PNG with its IHDR rewritten to declare w × h (its CRC made good again),
// the image data left as it was.
inline base::Bytes png_declaring(base::Bytes png, std::uint32_t w, std::uint32_t h) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// A one-page PDF whose media box is `w` × `h` points, a filled rectangle on it.
inline base::Bytes one_page_pdf(const std::string& w, const std::string& h) {
  const std::string content = "0 0 1 rg 10 10 100 100 re f";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 5\n0000000000 65535 f \n";
  for (int i = 0; i < 4; ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref_at = pdf.size();
  pdf += xref + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return base::Bytes(pdf.begin(), pdf.end());
}

}  // namespace qorvat::attachments::testing
