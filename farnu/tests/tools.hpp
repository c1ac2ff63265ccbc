#pragma once
// Fixtures made at test time by Debian's tools (ImageMagick, libtiff's tiffset,
// exiftool): commands run through the shell, files read back whole.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "farnu/convert.hpp"
#include "qxd/visual/document.hpp"

namespace farnu::testing {

// Runs `command` with its output thrown away; true when it exits 0.
inline bool run_tool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline base::Bytes read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_whole(const std::filesystem::path& p, base::ByteView bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Four flat pixels of a 2×2 picture: red, green, blue, mid grey.
inline const base::Bytes kFourPixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};

// A binary PPM of width × height interleaved RGB bytes.
inline void write_ppm(const std::filesystem::path& p, unsigned width, unsigned height, base::ByteView rgb) {
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  base::Bytes b(head.begin(), head.end());
  b.insert(b.end(), rgb.begin(), rgb.end());
  write_whole(p, b);
}

// Interleaved RGB bytes through the sRGB table as planes: R, then G, then B.
inline std::vector<std::uint16_t> srgb_planes(base::ByteView rgb) {
  const ByteTable& t = srgb_byte_table();
  const std::size_t n = rgb.size() / 3;
  std::vector<std::uint16_t> out(3 * n);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t k = 0; k < 3; ++k) out[k * n + p] = t[rgb[3 * p + k]];
  }
  return out;
}

// The 16-bit samples of a document's first plane, in whichever byte order the
// packer uses.
inline std::vector<std::uint16_t> planes_of(const qxd::VisualDocument& doc) {
  const auto& t = std::get<qxd::BitPackedTensor>(doc.planes.at(0).samples);
  const std::uint16_t probe_value[] = {0x0102};
  const bool big = qxd::BitPackedTensor::from_u16_samples({1}, 16, probe_value).data.at(0) == 1;
  std::vector<std::uint16_t> out(t.data.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint16_t a = t.data[2 * i], b = t.data[2 * i + 1];
    out[i] = static_cast<std::uint16_t>(big ? a << 8 | b : b << 8 | a);
  }
  return out;
}

}  // namespace farnu::testing
