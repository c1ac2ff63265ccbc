// The panel's counts off the UI thread: a frame names the view it draws (the
// key), a worker counts the histogram and the chromaticity plot for it from
// shared samples, and the frames after it draw from the counts kept.

#include <tuple>
#include <utility>

#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"

namespace qorvat::ui {

// Gathers what the counts depend on: the sample ids, the image area, scale and origin, the source
// and the plot size. raw_source is set only if raw samples exist, and an empty r5 leaves the plot
// size at its defaults.
ViewerCountsKey viewer_counts_key(const ImageViewer& v, const ViewerFrame& f, const PanelRect& r5) noexcept {
  ViewerCountsKey k;
  k.linear = v.linear_rgb.id();
  k.raw = v.raw_samples.id();
  k.left = f.left;
  k.top = f.top;
  k.xr = f.xr;
  k.bottom = f.bottom;
  k.s = f.s;
  k.ox = f.ox;
  k.oy = f.oy;
  k.raw_source = v.plot_raw && !v.raw_samples.empty();
  if (r5.width > 0 && r5.height > 0) std::tie(k.plot_width, k.plot_height) = chromaticity_size(r5.width, r5.height);
  return k;
}

std::optional<ViewerCountRequest> viewer_count_request(ImageViewer& v) {
  // Nothing to do when no frame has named a view, when that view is already posted, or when the
  // kept counts are already for it.
  if (!v.counts_wanted || v.counts_posted == v.counts_wanted || (v.counts && v.counts->key == *v.counts_wanted)) {
    return std::nullopt;
  }
  // Marked before the work starts, so later frames of the same view do not post it again.
  v.counts_posted = v.counts_wanted;
  ViewerCountRequest r;
  r.key = *v.counts_wanted;
  ViewerFrame& f = r.frame;
  f.left = r.key.left;
  f.top = r.key.top;
  f.xr = r.key.xr;
  f.bottom = r.key.bottom;
  f.s = r.key.s;
  f.ox = r.key.ox;
  f.oy = r.key.oy;
  f.W = v.image_width;
  f.H = v.image_height;
  // Only the fields set here reach the counting; a count that reads another viewer field needs it
  // added here.
  ImageViewer& s = r.samples;
  s.image_width = v.image_width;
  s.image_height = v.image_height;
  s.linear_rgb = v.linear_rgb;
  s.raw_samples = v.raw_samples;
  s.cfa_pattern = v.cfa_pattern;
  s.source_width = v.source_width;
  s.tile_columns = v.tile_columns;
  s.tile_rows = v.tile_rows;
  s.plane_stride = v.plane_stride;
  s.cell_columns = v.cell_columns;
  s.cell_rows = v.cell_rows;
  s.rendered_width = v.rendered_width;
  s.rendered_height = v.rendered_height;
  s.view_width = v.view_width;
  s.view_height = v.view_height;
  s.rotation = v.rotation;
  return r;
}

ViewerCounts count_viewer_view(const ViewerCountRequest& r) {
  ViewerCounts c;
  c.key = r.key;
  const ImageViewer& v = r.samples;
  if (!v.linear_rgb.empty() && r.frame.W > 0 && r.frame.s > 0.0f) {
    c.histogram = count_view_histogram(v, r.frame, r.key.raw_source);
  }
  if (r.key.plot_width > 0 && r.key.plot_height > 0) {
    c.plot = render_chromaticity_plot(count_view_chromaticity(v, r.frame, r.key.plot_width, r.key.plot_height),
                                      r.key.plot_width, r.key.plot_height);
  }
  return c;
}

bool take_viewer_counts(ImageViewer& v, ViewerCounts counts) {
  // A newer request may have been posted meanwhile; its mark must stay, so only a matching key
  // clears it.
  if (counts.key == v.counts_posted) v.counts_posted.reset();
  // Counts of replaced samples are dropped.
  if (counts.key.linear != v.linear_rgb.id() || counts.key.raw != v.raw_samples.id()) return false;
  // Compared before the move below empties counts. Counts for an older view of the same samples
  // are still kept, but return false.
  const bool wanted = counts.key == v.counts_wanted;
  v.counts = std::make_shared<const ViewerCounts>(std::move(counts));
  return wanted;
}

bool viewer_counts_current(const ImageViewer& v) noexcept {
  if (v.image_only) return true;
  return v.counts_wanted && v.counts && v.counts->key == *v.counts_wanted;
}

// Does request, count and take in one call on the calling thread.
bool settle_viewer_counts(ImageViewer& v) {
  std::optional<ViewerCountRequest> r = viewer_count_request(v);
  if (!r) return false;
  (void)take_viewer_counts(v, count_viewer_view(*r));
  return true;
}

}  // namespace qorvat::ui
