/*
 * Turns a spectral image into a visual document with one sensor plane and the records that refer
 * to it. The plane's section name is the link: the default graph reads it, and the only span of
 * the only track carries it as text, while the view is built on that graph. The colour profile
 * feeds two places, the class given to the graph and the characterization.
 */
#include "qxd/visual/spectral_visual.hpp"

#include "qxd/visual/graph_sections.hpp"

namespace qxd {

Characterization characterization_of(const ColourProfile& profile) {
  Characterization c;
  c.target = profile.target;
  c.patches = profile.entries;
  c.dng1 = profile.dng1;
  c.dng2 = profile.dng2;
  // Camera and reference values are set together or not at all, since characterization_section
  // rejects lists of different length.
  if (profile.patches) {
    c.patches_camera = profile.patches->camera;
    c.patches_reference = profile.patches->reference;
  }
  c.calibration_target = profile.calibration_target;
  return c;
}

VisualDocument visual_from_spectral(const SpectralImage& image, const std::optional<VisualCapture>& capture,
                                    const VisualForeign& foreign) {
  VisualDocument d;
  VisualCapture c = capture.value_or(VisualCapture{});
  // Capture values win; the image's make and model only fill empty ones.
  if (c.make.empty() && image.make) c.make = *image.make;
  if (c.model.empty() && image.model) c.model = *image.model;
  if (!capture_is_empty(c)) d.capture = std::move(c);

  VisualPlane p;
  p.name_a = "b0";
  p.name_b = "s0";
  p.name_c = "sensor";
  for (const SpectralChannel& ch : image.channels) p.channels.push_back(PlaneChannel{ch.name, ch.response});
  p.black = image.black;
  p.white = image.white;
  p.cfa = image.cfa;
  p.samples = image.samples;
  p.width = image.width;
  p.height = image.height;
  p.orientation = 1;
  p.encoding = PlaneEncoding::linear;
  p.role = PlaneRole::sensor;
  p.depth = image.samples.bit_depth;
  // Taken before p is moved into d.planes below.
  const std::string plane_name = p.section_name();

  std::optional<IdtClass> idt;
  if (image.colour_profile && !image.colour_profile->entries.empty()) idt = image.colour_profile->entries.front().idt_class;
  const std::vector<ViewOp> no_ops;
  // Both arms are const lvalues, so ops binds without a copy and no_ops must outlive it.
  const std::vector<ViewOp>& ops = image.view_transform ? image.view_transform->ops : no_ops;
  d.graphs.push_back(build_default_graph("g0", plane_name, idt, ops));
  d.views.push_back(visual_view_on("v0", d.graphs.front()));
  d.default_view = "view.v0";
  d.tracks.push_back(VisualTrack{"b0", "", "", 1, TrackKind::beam, TrackRole::capture});
  d.spans.push_back(TrackSpan{"b0", "s0", 0, {SpanText{plane_name}}});
  d.planes.push_back(std::move(p));

  d.profile_name = foreign.profile_name;
  d.calibration_signature = foreign.calibration_signature;
  d.xmp = foreign.xmp;
  d.icc = foreign.icc;
  d.handle = image.provenance.handle.value_or("");
  d.calibration_hash = image.provenance.calibration_hash;
  d.camera_id = image.provenance.camera_oxq;
  d.identity = image.provenance.identity;
  if (image.colour_profile) d.characterization = characterization_of(*image.colour_profile);
  return d;
}

}  // namespace qxd
