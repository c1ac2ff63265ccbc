// A kept recording read from a sibling's bytes: whatever arrives, the reader
// takes only what fits, every step it decodes has n × 480 samples, the packets it
// walks lie inside the stream, and a render stream found lies inside the side block.

#include "harness.hpp"
#include "qorvat/wave/recording.hpp"

namespace {

using qorvat::wave::SpoolRecord;

void walk(qorvat::wave::WaveRecordingView& view) {
  const auto packets = qorvat::wave::channel_packets(view);
  fuzz::check(packets.size() == view.channels(), "a packet list per channel");
  for (const auto& channel : packets) {
    for (const base::ByteView p : channel) {
      fuzz::check(p.empty() || (p.data() >= view.packets.data() && p.data() + p.size() <= view.packets.data() + view.packets.size()),
                  "packets inside the stream");
    }
  }
  if (const auto render = qorvat::wave::find_render_stream(view.side)) {
    fuzz::check(render->gain_q8.size() == render->packets.size() && render->holes.size() == render->packets.size(),
                "one entry per render packet");
    for (const base::ByteView p : render->packets) {
      fuzz::check(p.empty() || (p.data() >= view.side.data() && p.data() + p.size() <= view.side.data() + view.side.size()),
                  "render packets inside the side block");
    }
  }
  std::vector<std::int16_t> step;
  for (int s = 0; s < 4000 && qorvat::wave::next_wave_step_into(view, step); ++s) {
    fuzz::check(step.size() == view.channels() * qorvat::wave::kStepSamples, "n x 480 samples a step");
  }
  fuzz::check(!qorvat::wave::next_wave_step(view) || view.packets.size() > 4000, "the end stays the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto view = qorvat::wave::read_wave_recording(base::ByteView(data, size))) walk(*view);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // Raw-tier frames on two streams, an archive-less call with a render stream.
  auto call = [](std::size_t frames, bool render) {
    std::vector<SpoolRecord> rs;
    for (std::size_t f = 0; f < frames; ++f) {
      for (std::uint8_t stream : {0, 1}) {
        SpoolRecord r;
        r.flags = static_cast<std::uint8_t>(stream | qorvat::wave::kSpoolPcm);
        r.stamp = 1'000'000'000 + f * 7'102'039;
        r.payload.assign(480, static_cast<std::uint8_t>(f * 13 + stream));
        rs.push_back(r);
      }
      if (render) {
        SpoolRecord r;
        r.flags = qorvat::wave::kSpoolRender;
        r.stamp = 1'000'000'000 + f * 7'102'039;
        r.payload.assign(480, 0x40);
        rs.push_back(r);
      }
    }
    return qorvat::wave::build_wave_recording(rs)->recording;
  };
  return {{"two-streams", call(8, false)}, {"with-render", call(6, true)}};
}

}  // namespace fuzz
