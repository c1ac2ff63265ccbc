/*
 * Gives the text words for the visual enumerations, tests whether a capture record holds anything,
 * and builds plane section names. Most word functions index a fixed table by the enumerator's
 * number, so table order and enumerator order must change together.
 */
#include "qxd/visual/document.hpp"

#include <array>

namespace qxd {

namespace {

template <class E, std::size_t N>
std::string_view lookup(const std::array<std::string_view, N>& words, E v) {
  return words[static_cast<std::size_t>(v)];
}

}  // namespace

std::string_view word(TrackKind v) {
  static constexpr std::array<std::string_view, 5> w = {"beam", "wave", "timecode", "annotation", "data"};
  return lookup(w, v);
}
std::string_view word(TrackRole v) {
  static constexpr std::array<std::string_view, 5> w = {"capture", "derived", "display", "preview", "calibration"};
  return lookup(w, v);
}
std::string_view word(PlaneRole v) {
  // The array size is fixed at 15, and a forgotten word would leave an empty string at the end
  // instead of failing to compile.
  static constexpr std::array<std::string_view, 15> w = {"sensor", "display", "preview", "depth", "ir",
                                                         "uv",     "confidence", "motion", "matte", "mask",
                                                         "alpha",  "dark",    "flat",    "bias",  "derived"};
  return lookup(w, v);
}
// Anything other than linear is written as gamma2.
std::string_view word(PlaneEncoding v) { return v == PlaneEncoding::linear ? "linear" : "gamma2"; }
std::string_view word(IdtClass v) {
  static constexpr std::array<std::string_view, 4> w = {"absolute", "relative", "creative", "technical"};
  return lookup(w, v);
}
std::string_view word(ProfileTier v) {
  static constexpr std::array<std::string_view, 3> w = {"unit", "model", "assumed"};
  return lookup(w, v);
}
std::string_view word(TransferCurve v) {
  static constexpr std::array<std::string_view, 4> w = {"linear", "srgb", "gamma2", "gamma22"};
  return lookup(w, v);
}
std::string_view word(ViewPurpose v) {
  static constexpr std::array<std::string_view, 4> w = {"default", "preview", "print", "technical"};
  return lookup(w, v);
}

// A new capture field must be added here too, or a record holding only that field counts as empty.
// The baseline has no unset state of its own, so 0 is taken as unset.
bool capture_is_empty(const VisualCapture& c) {
  return !c.at && c.at_text.empty() && c.make.empty() && c.model.empty() && c.sensor_module.empty() &&
         c.lens.empty() && c.mode.empty() && c.stack.empty() && c.shading.empty() && c.cal_applied.empty() &&
         !c.location && !c.exposure_s && !c.f_number && !c.t_stop && !c.gain && !c.iso && !c.focal_mm &&
         !c.focal_35mm && !c.subject_m && !c.altitude_m && c.baseline == 0.0f;
}

// Parts named left, rgb and 0 give "plane.left.rgb.0". An empty part still keeps its dot.
std::string VisualPlane::section_name() const { return "plane." + name_a + "." + name_b + "." + name_c; }

}  // namespace qxd
