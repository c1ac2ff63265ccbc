/*
 * Puts finished frames back into id order and consumes them on the decode thread. Frames wait in a
 * map until the next expected id arrives or the gap has grown too wide, and then the missing ids
 * are counted as lost. No decoder exists here, so a frame whose turn comes is discarded with a log
 * line instead of becoming a picture.
 */
#include "qorvat/wave/beam_decode.hpp"

#include <utility>

#include "qorvat/wave/beam.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;

const char* const kNoDecoder = "H264: no desktop codec on this platform yet (docs/beams.md stage 1)";

}  // namespace

void BeamReorder::note_parameters(const std::optional<BeamStreamInfo>& info) {
  // Called for every batch, but logs only when the description differs from the last one logged.
  if (!info || (last_ && *last_ == *info)) return;
  log_.line("BEAM: peer beam {}\u00d7{} @ {} fps, {}, {} colour bytes",
            {LogValue::of_unsigned(info->width), LogValue::of_unsigned(info->height), LogValue::of_unsigned(info->fps),
             LogValue::of_text("H.264"), LogValue::of_unsigned(info->colour.size())});
  last_ = *info;
}

void BeamReorder::take(std::vector<BeamFrame> frames) {
  for (BeamFrame& frame : frames) {
    // The first frame ever seen sets the starting point; lower ids that follow it are skipped,
    // even within the same batch.
    if (!expected_) expected_ = frame.frame_id;
    if (frame.frame_id < *expected_) continue;
    const std::uint32_t id = frame.frame_id;
    pending_.insert_or_assign(id, std::move(frame));
  }
  show_in_order();
}

void BeamReorder::show_in_order() {
  while (!pending_.empty()) {
    const auto lowest = pending_.begin();
    if (lowest->first == *expected_) {
      pending_.erase(lowest);
      log_.line("BEAM: {}", {LogValue::of_text(kNoDecoder)});
      ++shown_;
      ++*expected_;
      continue;
    }
    const std::uint64_t highest = pending_.rbegin()->first;
    // Widened to 64 bits so the sum cannot wrap for ids near the top of the range. A gap is
    // tolerated until the highest waiting id is kBeamGapGiveUp past the expected one.
    if (highest < std::uint64_t{*expected_} + kBeamGapGiveUp) return;
    // Expecting 5 with 7 as the lowest waiting adds 2 for ids 5 and 6, and the next pass shows 7.
    counts_.lost += lowest->first - *expected_;
    expected_ = lowest->first;
  }
}

void beam_decode_loop(std::shared_ptr<BeamStop> stop, BeamThreadHandles handles) {
  BeamReorder reorder(handles.log);
  while (!stop->stop.load()) {
    std::vector<BeamFrame> frames = handles.wait.frames(handles.slots.frames, kBeamWait);
    // An empty batch means a timeout or a nudge, so the stop flag is checked again.
    if (frames.empty()) continue;
    reorder.note_parameters(handles.slots.stream_info());
    reorder.take(std::move(frames));
  }
  const BeamDecodeCounts& c = reorder.counts();
  handles.log.line(
      "BEAM: decode thread down \u2014 {} pictures ({} concealed, {} shown with holes), {} failures, {} frames given up as lost",
      {LogValue::of_unsigned(c.pictures), LogValue::of_unsigned(c.concealed), LogValue::of_unsigned(c.holes),
       LogValue::of_unsigned(c.failures), LogValue::of_unsigned(c.lost)});
}

}  // namespace qorvat::wave
