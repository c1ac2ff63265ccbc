#include <libraw/libraw.h>

#include <memory>
#include <string>

#include "farnu/idt.hpp"

namespace farnu {

namespace {

std::string trimmed_lower(std::string_view s) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// LibRaw's maker index of a make, compared as trimmed lower-case text.
unsigned libraw_maker_index(const std::string& make) {
  for (unsigned i = 1; i < LIBRAW_CAMERAMAKER_TheLastOne; ++i) {
    const char* name = LibRaw::cameramakeridx2maker(i);
    if (name && trimmed_lower(name) == make) return i;
  }
  return LIBRAW_CAMERAMAKER_Unknown;
}

}  // namespace

std::vector<std::pair<std::uint16_t, Mat3>> lookup_model_matrices(std::string_view make_text,
                                                                 std::string_view model_text) {
  const std::string make = trimmed_lower(make_text);
  const std::string model = trimmed_lower(model_text);
  if (make == "sigma" && model == "sigma fp") {
    return {{21, Mat3{1.2431f, -0.5541f, -0.1f, -0.4387f, 1.2361f, 0.2265f, -0.0732f, 0.1526f, 0.597f}}};
  }
  const unsigned maker = libraw_maker_index(make);
  if (maker == LIBRAW_CAMERAMAKER_Unknown || model.empty()) return {};

  // The table answers by model prefix into cam_xyz (XYZ to camera, D65 matrices
  // as Adobe's converter ships them); a zero first value means it holds none.
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->imgdata.idata.colors = 3;
  for (auto& row : raw->imgdata.color.cam_xyz) {
    for (float& v : row) v = 0.0f;
  }
  if (!raw->adobe_coeff(maker, model.c_str(), 1)) return {};
  const auto& m = raw->imgdata.color.cam_xyz;
  if (m[0][0] == 0.0f) return {};
  return {{21, Mat3{m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]}}};
}

}  // namespace farnu
