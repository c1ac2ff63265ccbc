#include "qorvat/wave/fill_serve.hpp"

#include <opus.h>

#include <algorithm>
#include <array>

#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"

namespace qorvat::wave {
namespace {

constexpr std::size_t kMicRecordSamples = 480;
// Records decoded ahead of a plaid window's own, for the decoder to settle.
constexpr std::size_t kFillWarmUpRecords = 10;

// The frame number of a window's first frame from one of its records.
std::uint32_t fill_window_id(const SpoolRecord& r, std::uint8_t slot) {
  const std::int64_t frame = ticks_to_samples(static_cast<std::int64_t>(r.stamp)) / 240;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(frame - slot));
}

}  // namespace

bool FillServer::ask(std::uint32_t seq) {
  if (serve_.contains(seq)) return true;
  if (serve_.size() >= kServeSetCap) return false;
  serve_.insert(seq);
  return true;
}

std::vector<FillEntry> FillServer::serve(const FillSource& source, bool draining) {
  std::vector<FillEntry> out;
  std::size_t left = kFillBudget;
  while (!serve_.empty()) {
    const std::uint32_t seq = *serve_.begin();
    FillEntry e = entry_for(seq, source);
    const std::size_t cost = kFillEntryCost + e.window.size();
    if (cost > left && !out.empty()) break;
    serve_.erase(serve_.begin());
    left -= std::min(cost, left);
    if (e.tier != kFillRefused) {
      ++served_;
      if (draining) ++served_in_drain_;
    }
    out.push_back(std::move(e));
  }
  return out;
}

int FillServer::reader(const FillSource& source) {
  if (!reader_tried_ && source.spool) {
    reader_tried_ = true;
    auto fd = source.spool->file_system().open_read(source.spool->folder(), source.spool->name(),
                                                    base::Access::own_file);
    if (fd) reader_ = std::move(*fd);
  }
  return reader_ ? reader_.get() : -1;
}

FillEntry FillServer::entry_for(std::uint32_t seq, const FillSource& source) {
  if (source.spool && source.indexes) {
    const std::vector<LiveFrameEntry> frames = source.indexes->live_of(seq);
    std::optional<FillEntry> e;
    if (!frames.empty()) {
      e = rebuild_opus(frames, source);
    } else {
      e = rebuild_plaid(seq, source);
    }
    if (e) {
      e->seq = seq;
      return std::move(*e);
    }
  }
  return FillEntry{.seq = seq};
}

std::optional<FillEntry> FillServer::rebuild_opus(const std::vector<LiveFrameEntry>& frames, const FillSource& source) {
  const int fd = reader(source);
  if (fd < 0) return std::nullopt;
  const std::uint8_t tier = frames.front().tier;
  if (tier >= kPlaidTier) return std::nullopt;
  FillEntry e{.tier = tier, .window = base::Bytes(window_bytes(tier), 0)};
  bool any = false;
  for (const LiveFrameEntry& f : frames) {
    if (f.slot >= FRAMES_PER_DATAGRAM[tier]) continue;
    const std::optional<SpoolRecord> r = read_spool_record(source.spool->file_system(), fd, source.spool->key(),
                                                           f.place.offset, f.place.index);
    if (!r || r->payload.size() > SLOT_BYTES[tier]) continue;
    if (!any) e.window_id = fill_window_id(*r, f.slot);
    any = true;
    std::uint8_t* at = e.window.data() + f.slot * slot_size(tier);
    at[0] = static_cast<std::uint8_t>(r->payload.size());
    at[1] = static_cast<std::uint8_t>(r->payload.size() >> 8);
    std::ranges::copy(r->payload, at + 2);
  }
  if (!any) return std::nullopt;
  return e;
}

std::optional<FillEntry> FillServer::rebuild_plaid(std::uint32_t seq, const FillSource& source) {
  // A plaid window's frame opens the record begun in it, or is the second
  // half of the one begun in the plaid window before it.
  struct Candidate {
    MicRecordEntry record;
    std::size_t offset;
  };
  std::vector<Candidate> candidates;
  for (const MicRecordEntry& m : source.indexes->mic_of(seq)) {
    if (m.slot == 0) candidates.push_back({m, 0});
  }
  if (seq != 0) {
    for (const MicRecordEntry& m : source.indexes->mic_of(seq - 1)) {
      if (m.slot == 0 && m.tier == kPlaidTier) candidates.push_back({m, kFrameSamples});
    }
  }
  if (candidates.empty()) return std::nullopt;
  const int fd = reader(source);
  if (fd < 0) return std::nullopt;
  if (!decoder_) {
    auto d = make_opus_decoder();
    if (!d) return std::nullopt;
    decoder_ = std::move(*d);
  }
  // Decoded, a record's samples come `mic_lookahead` later than the input it
  // carries, and a decoder starting cold mid-stream gets the first frames'
  // band energies wrong: the run is decoded from a few records earlier, on
  // from one reset, and the window's 240 samples are cut at its record's
  // start plus the lookahead.
  const std::size_t skip = static_cast<std::size_t>(std::max(source.mic_lookahead, 0));
  for (const Candidate& c : candidates) {
    const MicRecordEntry& m = c.record;
    const std::size_t after = (c.offset + skip + kFrameSamples + kMicRecordSamples - 1) / kMicRecordSamples - 1;
    const std::vector<MicRecordEntry> run = source.indexes->mic_around(m, kFillWarmUpRecords, after);
    opus_decoder_ctl(decoder_.get(), OPUS_RESET_STATE);
    std::vector<std::int16_t> pcm;
    std::optional<std::size_t> start;  // where the window's record begins in `pcm`
    std::optional<std::int64_t> next;  // the sample the next record must start at
    std::uint32_t window_id = 0;
    // A gap or a record that fails breaks the run: before the window's own
    // record the run starts afresh, from it on the run ends there.
    const auto restart = [&] {
      opus_decoder_ctl(decoder_.get(), OPUS_RESET_STATE);
      pcm.clear();
      next.reset();
    };
    for (const MicRecordEntry& at : run) {
      const std::optional<SpoolRecord> r = read_spool_record(source.spool->file_system(), fd, source.spool->key(),
                                                             at.place.offset, at.place.index);
      if (!r) {
        if (start) break;
        restart();
        continue;
      }
      const std::int64_t begins = ticks_to_samples(static_cast<std::int64_t>(r->stamp));
      if (next && begins != *next) {
        if (start) break;
        restart();
      }
      std::array<std::int16_t, kMicRecordSamples> out{};
      const int n = opus_decode(decoder_.get(), r->payload.data(), static_cast<opus_int32>(r->payload.size()),
                                out.data(), static_cast<int>(kMicRecordSamples), 0);
      if (n != static_cast<int>(kMicRecordSamples)) {
        if (start) break;
        restart();
        continue;
      }
      if (at.place == m.place) {
        start = pcm.size();
        window_id = fill_window_id(*r, 0) + static_cast<std::uint32_t>(c.offset / kFrameSamples);
      }
      next = begins + static_cast<std::int64_t>(kMicRecordSamples);
      pcm.insert(pcm.end(), out.begin(), out.end());
    }
    const std::size_t from = (start ? *start : 0) + c.offset + skip;
    if (!start || pcm.size() < from + kFrameSamples) continue;
    FillEntry e{.tier = kPlaidTier, .window_id = window_id, .window = base::Bytes(window_bytes(kPlaidTier), 0)};
    e.window[0] = static_cast<std::uint8_t>(kPlaidFrameBytes);
    e.window[1] = static_cast<std::uint8_t>(kPlaidFrameBytes >> 8);
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      const auto s = static_cast<std::uint16_t>(pcm[from + i]);
      e.window[2 + 2 * i] = static_cast<std::uint8_t>(s);
      e.window[3 + 2 * i] = static_cast<std::uint8_t>(s >> 8);
    }
    return e;
  }
  return std::nullopt;
}

}  // namespace qorvat::wave
