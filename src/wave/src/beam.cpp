/*
 * Turns encrypted datagrams into complete video frames. Each datagram is opened, dispatched on its
 * first plaintext byte, and either updates the stream description or feeds the RaptorQ decoder for
 * its frame id. Finished frames go to the shared slots in completion order, not id order. Ids that
 * are done, given up or too far behind the newest finished frame are refused, which keeps the open
 * decoders and the remembered ids bounded. The receiver's state has no locking, and beam_rx_loop
 * keeps it on one thread.
 */
#include "qorvat/wave/beam.hpp"

#include <algorithm>
#include <utility>

#include "farnu/limits.hpp"
#include "little_endian.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace qorvat::wave {
namespace {

// Ids of frames given up that are remembered, so their late packets pass
// silently; past this the lowest are forgotten.
constexpr std::size_t kGivenUpMemory = 64;

// Subtracts without wrapping: newest 100 and reach 64 give 36, while newest 10 gives 0.
std::uint32_t saturating_below(std::uint32_t newest, std::uint32_t reach) { return newest < reach ? 0 : newest - reach; }

class RealBeamWait final : public BeamWait {
 public:
  std::expected<base::Bytes, base::RecvError> datagram(base::Receiver<base::Bytes>& inbox,
                                                       std::chrono::nanoseconds limit) override {
    return inbox.recv_until(std::chrono::steady_clock::now() + limit);
  }
  std::vector<BeamFrame> frames(BeamFrames& frames, std::chrono::nanoseconds limit) override {
    return frames.take_within(limit);
  }
};

}  // namespace

BeamWait& real_beam_wait() {
  // Initialised once on first use, even with several threads calling, and shared by them; the
  // object holds no state.
  static RealBeamWait wait;
  return wait;
}

BeamReceiver::BeamReceiver(WaveKey key, BeamSlots& slots) : key_(std::move(key)), slots_(slots) {}

void BeamReceiver::take(base::ByteView datagram) {
  if (datagram.size() < kEnvelopeBytes + 1 || datagram[0] != kBeamKind) {
    ++counts_.bad;
    return;
  }
  auto opened = open_wave_datagram(key_, datagram);
  if (!opened || opened->payload.empty()) {
    ++counts_.bad;
    return;
  }
  const base::ByteView plain = opened->payload;
  switch (plain[0]) {
    case 0: take_data(plain); break;
    case 1: take_description(plain); break;
    case 2:
      if (plain.size() < 2) ++counts_.bad;
      break;
    default: ++counts_.bad; break;
  }
  // take_description only raises the flag, so a description is published once per change rather
  // than once per packet.
  if (announce_) {
    announce_ = false;
    if (info_) slots_.put_stream_info(*info_);
  }
}

void BeamReceiver::take_description(base::ByteView plain) {
  // Bytes 1 to 4 hold width and height in little-endian order, byte 5 the frame rate, and byte 6
  // must be 1. The remainder is colour data and may be empty.
  if (plain.size() < 7 || plain[6] != 1) {
    ++counts_.bad;
    return;
  }
  BeamStreamInfo info{.colour = base::Bytes(plain.begin() + 7, plain.end()),
                      .width = le::get16(plain.data() + 1),
                      .height = le::get16(plain.data() + 3),
                      .fps = plain[5]};
  if (info_ && *info_ == info) return;
  info_ = std::move(info);
  announce_ = true;
}

void BeamReceiver::give_up(std::uint32_t id) {
  ++counts_.lost;
  given_up_.insert(id);
  while (given_up_.size() > kGivenUpMemory) given_up_.erase(given_up_.begin());
}

// Adds one packet to its frame. Cheap refusals come first, and a decoder is only opened for a
// plausible length. The first packet of a frame fixes that length; later packets that disagree are
// counted as bad.
void BeamReceiver::take_data(base::ByteView plain) {
  if (plain.size() < kBeamDataHeader + 1) return;
  const std::uint32_t id = le::get32(plain.data() + 1);
  const std::uint32_t length = le::get32(plain.data() + 5);
  if (length == 0) {
    ++counts_.bad;
    return;
  }
  // Packets still arriving for a finished or abandoned frame are expected, so they count neither
  // as bad nor as lost.
  if (done_.contains(id) || given_up_.contains(id)) return;
  if (static_cast<std::uint32_t>(id + kBeamFrameReach) < newest_) return;
  const base::ByteView packet = plain.subspan(kBeamDataHeader);
  if (packet.size() < 4) {
    ++counts_.bad;
    return;
  }
  const std::uint64_t stamp = le::get64(plain.data() + 9);

  auto at = decoders_.find(id);
  if (at == decoders_.end()) {
    // Checked before any decoder exists, so a claimed length cannot cause an oversized allocation.
    // Remembering the id silences the rest of that frame.
    if (length > farnu::kMaxVideoFrameBytes) return give_up(id);
    if (decoders_.size() >= farnu::kMaxOpenVideoDecoders) {
      // The oldest open frame makes room, unless this one is older still.
      if (id < decoders_.begin()->first) return give_up(id);
      give_up(decoders_.begin()->first);
      decoders_.erase(decoders_.begin());
    }
    auto params = raptorq::derive_parameters({.transfer_length = length, .max_payload = kBeamSymbolSize});
    if (!params) {
      ++counts_.bad;
      return;
    }
    auto decoder = raptorq::ObjectDecoder::make(*params);
    if (!decoder) {
      ++counts_.bad;
      return;
    }
    at = decoders_.emplace(id, Pending{length, std::move(*decoder)}).first;
    ++counts_.begun;
  } else if (at->second.length != length) {
    ++counts_.bad;
    return;
  }

  const std::uint32_t sbn = packet[0];
  // The symbol id is big-endian, unlike the little-endian header: bytes 0, 1, 2 give 258.
  const std::uint32_t esi = (std::uint32_t{packet[1]} << 16) | (std::uint32_t{packet[2]} << 8) | packet[3];
  auto got = at->second.decoder.add(sbn, esi, packet.subspan(4));
  // The outer result reports a packet the decoder refused, the inner one whether the frame is
  // whole yet.
  if (!got) {
    ++counts_.bad;
    return;
  }
  if (!*got) return;
  // The frame must leave the open set before complete() sweeps that set for lost frames.
  decoders_.erase(at);
  complete(id, stamp, std::move(**got));
}

void BeamReceiver::complete(std::uint32_t id, std::uint64_t stamp, base::Bytes data) {
  done_.insert(id);
  ++counts_.done;
  newest_ = std::max(newest_, id);
  const std::uint32_t stale = saturating_below(newest_, kBeamFrameReach);
  // These ids need no entry in given_up_: with newest_ raised, the age check in take_data already
  // refuses their packets.
  for (auto it = decoders_.begin(); it != decoders_.end() && it->first < stale;) {
    ++counts_.lost;
    it = decoders_.erase(it);
  }
  const std::uint32_t forget = saturating_below(newest_, kBeamDoneMemory);
  // Both sets are ordered by id, so everything below the bound goes in one range and neither grows
  // with the length of the call.
  done_.erase(done_.begin(), done_.lower_bound(forget));
  given_up_.erase(given_up_.begin(), given_up_.lower_bound(forget));
  slots_.frames.push(BeamFrame{std::move(data), stamp, id});
}

void beam_rx_loop(base::Receiver<base::Bytes> inbox, WaveKey key, std::shared_ptr<BeamStop> stop,
                  BeamThreadHandles handles) {
  BeamReceiver receiver(std::move(key), handles.slots);
  while (!stop->stop.load()) {
    // The time limit lets the loop look at the stop flag even when no datagrams arrive; a closed
    // inbox ends it at once.
    auto next = handles.wait.datagram(inbox, kBeamWait);
    if (!next) {
      if (next.error() == base::RecvError::closed) break;
      continue;
    }
    receiver.take(*next);
  }
  const BeamRxCounts& c = receiver.counts();
  handles.log.line("BEAM: rx thread down \u2014 {} frames done, {} lost, {} bad packets",
                   {logging::LogValue::of_unsigned(c.done), logging::LogValue::of_unsigned(c.lost),
                    logging::LogValue::of_unsigned(c.bad)});
}

}  // namespace qorvat::wave
