/*
 * Builds a document for the round-trip tests, with helpers for hashes and planes. full_document
 * returns a fresh value on each call, so a test may alter its copy. Optional members are filled as
 * well, since a reader that dropped one would go unnoticed if it were unset from the start.
 */
#pragma once
// A VisualDocument that fills every record and section type.

#include "qxd/visual/document.hpp"

namespace qxd::testing {

inline Hash32 hash_of(std::uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

inline VisualPlane small_plane(std::string a, std::string b, std::string c, std::size_t channels) {
  VisualPlane p;
  p.name_a = std::move(a);
  p.name_b = std::move(b);
  p.name_c = std::move(c);
  p.width = 4;
  p.height = 2;
  // Channels, black and white grow together, so they have one entry per channel. Three channels
  // get black levels of 0, 0.01 and 0.02, which differ so that a changed order shows.
  for (std::size_t i = 0; i < channels; ++i) {
    p.channels.push_back({"c" + std::to_string(i), std::nullopt});
    p.black.push_back(0.01f * static_cast<float>(i));
    p.white.push_back(1.0f);
  }
  p.depth = 12;
  p.samples = WrappedBytes{'z', {1, 2, 3}};
  return p;
}

inline VisualDocument full_document() {
  VisualDocument d;
  VisualCapture c;
  c.at = 7'000'000'000'000'000'000;
  c.at_text = "2024-05-01T10:00:00Z";
  c.make = "Acme";
  c.model = "A1";
  c.sensor_module = "s9";
  c.lens = "50mm";
  c.mode = "raw";
  c.stack = "hdr";
  c.shading = "flat";
  c.cal_applied = {"dark", "flat"};
  c.location = WorldCoord{123456789};
  c.exposure_s = 0.01f;
  c.f_number = 2.8f;
  c.t_stop = 3.0f;
  c.gain = 1.5f;
  c.iso = 400.0f;
  c.focal_mm = 50.0f;
  c.focal_35mm = 75.0f;
  c.subject_m = 3.5f;
  c.altitude_m = 120.0f;
  c.baseline = -0.25f;
  d.capture = c;
  d.title = "Harbour";
  d.text = "Evening light";
  d.default_view = "main";
  d.observer = "cie1931_2";
  d.tracks = {{"b0", "Beam", "raw12", 3, TrackKind::beam, TrackRole::capture},
              {"notes", "", "", 1, TrackKind::annotation, TrackRole::derived}};
  TrackSpan span;
  span.track = "b0";
  span.name = "s0";
  span.first = -5;
  // One entry of each data form, in a fixed order. The tensor has 2 * 3 samples of 12 bits, which
  // is 72 bits and so 9 bytes.
  span.data = {SpanText{"hello"}, BitPackedTensor{12, {2, 3}, base::Bytes(9, 0xA5)}, WrappedBytes{'z', {9, 8, 7}},
               SpanEmpty{}};
  // The second span has no data at all, which must read back as an empty list and not as one empty
  // entry.
  d.spans = {span, TrackSpan{"notes", "empty", 0, {}}};

  VisualPlane sensor = small_plane("b0", "s0", "sensor", 1);
  sensor.cfa = CfaPattern{{2, 2}, {0, 1, 1, 2}};
  // Replaces the wrapped bytes of small_plane with a packed tensor: 2 * 4 samples of 12 bits fill
  // 12 bytes. The display plane keeps the wrapped form, so both are covered.
  sensor.samples = BitPackedTensor{12, {2, 4}, base::Bytes(12, 0x3C)};
  sensor.maker_crop = std::array<std::uint32_t, 4>{1, 2, 3, 4};
  sensor.orientation = 6;
  sensor.at = 42;
  sensor.parent = PlaneParent{hash_of(1), hash_of(2)};
  sensor.program = "import";
  sensor.encoding = PlaneEncoding::linear;
  VisualPlane rgb = small_plane("b0", "s0", "display", 3);
  rgb.role = PlaneRole::display;
  // Only the middle channel has a curve, so a reader that attached it to the wrong channel would
  // break equality.
  rgb.channels[1].curve = ResponseCurve{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 400.0f, 10.0f};
  d.planes = {sensor, rgb};

  ViewGraph g;
  g.name = "display";
  g.nodes = {{"plane", IdtClass::technical, 0, {}, "plane.b0.s0.sensor"},
             {"black_white", IdtClass::technical, 1, {}, ""},
             {"idt", IdtClass::relative, 1, {0.0f}, ""}};
  g.root = 2;
  d.graphs = {g};
  d.views = {{"main", "display", "qxd_rgb_linear", 2, PlaneEncoding::gamma2, ViewPurpose::preview, 8}};

  Characterization ch;
  ch.target = "cc24";
  ch.patches = {{"chart", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 21, ProfileTier::unit, IdtClass::absolute, TransferCurve::srgb},
                {"dng", {2, 0, 0, 0, 2, 0, 0, 0, 2}, 17, ProfileTier::model, IdtClass::creative, TransferCurve::gamma22}};
  ch.dng1 = DngMatrix{{0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f}, 17};
  ch.dng2 = DngMatrix{{0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.25f}, 21};
  ch.patches_camera = std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  ch.patches_reference = {0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
  ch.calibration_target = CalibrationTarget{"", 99, 3};
  ch.response = SpectralResponse{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, "flat", 380.0f, 5.0f, hash_of(7)};
  d.characterization = ch;

  d.profile_name = "Acme A1";
  d.calibration_signature = "sig";
  d.xmp = base::Bytes{'<', 'x', '/', '>'};
  // Present but empty, which has to stay distinct from an unset profile.
  d.icc = base::Bytes{};
  d.handle = "ana\xC3\xAF";  // the coded text takes any text
  // The hashes in this document use the fill bytes 1, 2, 3, 4, 5 and 7, once each, so one that is
  // read into the wrong member is noticed.
  d.calibration_hash = hash_of(3);
  d.camera_id = hash_of(4);
  d.identity = hash_of(5);
  return d;
}

}  // namespace qxd::testing
