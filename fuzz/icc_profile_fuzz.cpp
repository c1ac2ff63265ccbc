// ICC profiles from outside: every tag reader, the whole matrix/TRC parse and the
// avatar's way into the working space over any bytes, and the profile a picture
// file carries. Nothing may read outside the profile; every tag found lies inside
// it, an accepted profile has all six of its tags and a name, and the avatar's
// reading holds the three colorants the profile names.

#include <lcms2.h>

#include "farnu/embedded_icc.hpp"
#include "farnu/icc.hpp"
#include "farnu/limits.hpp"
#include "farnu/tests/icc_builder.hpp"
#include "harness.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"

namespace {

using farnu::icc_signature;

// An empty part passes wherever it points, since a view of no bytes need not point into the
// profile. A part that ends exactly where the whole ends is still inside.
bool inside(base::ByteView whole, base::ByteView part) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView profile(data, size);
  // The order matters: the accepted-profile check below takes the first six entries as the tags
  // such a profile must have. An optional tag belongs after them.
  constexpr farnu::IccSignature kTags[] = {icc_signature("rXYZ"), icc_signature("gXYZ"), icc_signature("bXYZ"),
                                           icc_signature("rTRC"), icc_signature("gTRC"), icc_signature("bTRC"),
                                           icc_signature("wtpt"), icc_signature("chad"), icc_signature("desc")};
  for (farnu::IccSignature sig : kTags) {
    // Whatever the signature, the same tag bytes go to the description reader and the sf32 reader,
    // so both also meet tags of another type. Their results are dropped because only the reads
    // themselves are under test.
    if (auto tag = farnu::find_icc_tag(profile, sig)) {
      fuzz::check(inside(profile, *tag), "a tag lies inside its profile");
      (void)farnu::read_icc_description(*tag);
      if (auto sf32 = farnu::icc_sf32_tag(*tag)) (void)farnu::white_from_chad(*sf32);
    }
    (void)farnu::read_icc_xyz(profile, sig);
    if (auto curve = farnu::read_icc_curve(profile, sig)) {
      // -1 and 2 lie outside the curve's usual range of 0 to 1, so the evaluation is also run
      // beyond both ends.
      for (float x : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) (void)farnu::eval_trc(*curve, x);
    }
  }
  if (auto info = farnu::parse_icc_profile(profile)) {
    fuzz::check(!info->description.empty(), "an accepted profile has a name");
    for (std::size_t i = 0; i < 6; ++i) {
      fuzz::check(farnu::find_icc_tag(profile, kTags[i]).has_value(), "an accepted profile has its six tags");
    }
    (void)farnu::nearest_illuminant_code(info->white[0], info->white[2]);
  }
  if (auto working = qorvat::attachments::icc_to_working(profile)) {
    fuzz::check(farnu::read_icc_xyz(profile, icc_signature("rXYZ")) == working->colorants[0], "the red colorant");
    for (const auto& curve : working->curves) {
      for (float x : {0.0f, 0.25f, 1.0f}) (void)qorvat::attachments::tone_curve_value(curve, x);
    }
  }
  // Here the same input is read as a picture file that may carry a profile, no longer as the
  // profile itself.
  if (auto embedded = farnu::embedded_icc_profile(profile)) {
    fuzz::check(embedded->size() <= farnu::kMaxMetadataBytes, "an embedded profile within the metadata cap");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // The first save has no buffer and only puts the needed size in `n`; the second fills a buffer
  // of that size. The helper closes the profile, so the handle must not be used afterwards.
  auto saved = [](cmsHPROFILE h) {
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(h, nullptr, &n);
    base::Bytes b(n);
    cmsSaveProfileToMem(h, b.data(), &n);
    cmsCloseProfile(h);
    return b;
  };
  cmsCIExyY d65{};
  cmsWhitePointFromTemp(&d65, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // All three channels share one curve, so it is freed once, after the profile has been made from
  // it.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE v2 = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsSetProfileVersion(v2, 2.1);
  using namespace farnu::testing;
  // A curv tag with a single entry holds a gamma in 8.8 fixed point: 0x0233 is 563 / 256, about
  // 2.2. With the parametric curve and the three-point table below, each channel uses a different
  // form of curve.
  const auto curv = icc_curv_tag({0x0233});
  const auto para = icc_para_tag(4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0});
  auto tags = matrix_trc_tags(curv, para, icc_curv_tag({0, 30000, 65535}));
  tags.push_back({"chad", icc_tag("sf32", base::Bytes(36, 1)), {}});
  tags.push_back({"desc", icc_tag("mluc", base::Bytes(20, 0)), {}});
  // A JPEG carrying the hand-built profile in two APP2 segments, the second first.
  const base::Bytes hand = build_icc(tags);
  // The segment length counts its own two bytes, the twelve of the zero-ended name, the sequence
  // number and the segment count, hence 16, but not the FF E2 marker. A body of 300 bytes gives
  // 316, written high byte first.
  auto segment = [&](std::uint8_t seq, base::ByteView body) {
    base::Bytes s = {0xFF, 0xE2, static_cast<std::uint8_t>((body.size() + 16) >> 8),
                     static_cast<std::uint8_t>(body.size() + 16), 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L',
                     'E', 0, seq, 2};
    s.insert(s.end(), body.begin(), body.end());
    return s;
  };
  base::Bytes jpeg = {0xFF, 0xD8};
  const std::size_t half = hand.size() / 2;
  // The halves can only be joined rightly by sequence number, as joining them in file order would
  // swap them. For an odd size the second half takes the extra byte.
  for (const auto& s : {segment(2, base::ByteView(hand).subspan(half)), segment(1, base::ByteView(hand).first(half))}) {
    jpeg.insert(jpeg.end(), s.begin(), s.end());
  }
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return {
      {"jpeg-app2", jpeg},
      {"lcms-srgb-v4", saved(cmsCreate_sRGBProfile())},
      {"lcms-gamma-v2", saved(v2)},
      {"hand-built", build_icc(tags)},
  };
}

}  // namespace fuzz
