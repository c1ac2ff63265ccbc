#pragma once
// A video sender for tests: seals 0xCA datagrams on a beam chain, with frames
// cut into fountain-code packets of 1160-byte symbols, stream descriptions and
// raw plaintexts, and puts them on an application's socket on 127.0.0.1; and
// a manual-clock wait for the beam threads.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "base/thread.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/wave/beam.hpp"
#include "qorvat/wave/raptorq/object.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace qorvat::wave::testing {

inline base::Bytes frame_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

inline void put_le(base::Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class BeamSender {
 public:
  explicit BeamSender(WaveKey chain) : chain_(std::move(chain)) {}

  // The next datagram sealed around `plain`.
  base::Bytes seal(base::ByteView plain) {
    const std::uint32_t seq = seq_++;
    advance_wave_key(chain_, step_of_seq(seq));
    return *seal_wave_datagram(chain_.key.span(), seq, plain, kBeamKind);
  }
  void skip_to(std::uint32_t seq) { seq_ = seq; }

  // The data plaintexts of a frame: its source symbols, then `repairs` repair symbols.
  static std::vector<base::Bytes> frame_plain(std::uint32_t id, base::ByteView frame, std::uint64_t stamp,
                                              std::uint32_t repairs = 0) {
    const auto params = *raptorq::derive_parameters({.transfer_length = frame.size(), .max_payload = kBeamSymbolSize});
    const auto encoder = *raptorq::ObjectEncoder::make(params, frame);
    std::vector<base::Bytes> out;
    for (std::uint32_t sbn = 0; sbn < params.source_blocks; ++sbn) {
      const std::uint32_t k = encoder.source_symbols(sbn);
      for (std::uint32_t esi = 0; esi < k + repairs; ++esi) {
        base::Bytes p = data_head(id, static_cast<std::uint32_t>(frame.size()), stamp);
        p.push_back(static_cast<std::uint8_t>(sbn));
        p.push_back(static_cast<std::uint8_t>(esi >> 16));
        p.push_back(static_cast<std::uint8_t>(esi >> 8));
        p.push_back(static_cast<std::uint8_t>(esi));
        const base::Bytes symbol = encoder.symbol(sbn, esi);
        p.insert(p.end(), symbol.begin(), symbol.end());
        out.push_back(std::move(p));
      }
    }
    return out;
  }
  std::vector<base::Bytes> frame(std::uint32_t id, base::ByteView frame, std::uint64_t stamp, std::uint32_t repairs = 0) {
    std::vector<base::Bytes> out;
    for (const base::Bytes& p : frame_plain(id, frame, stamp, repairs)) out.push_back(seal(p));
    return out;
  }

  // Kind 0's 17-byte head: kind, frame id, transfer length, stamp.
  static base::Bytes data_head(std::uint32_t id, std::uint32_t length, std::uint64_t stamp) {
    base::Bytes p{0};
    put_le(p, id, 4);
    put_le(p, length, 4);
    put_le(p, stamp, 8);
    return p;
  }
  static base::Bytes description(std::uint16_t w, std::uint16_t h, std::uint8_t fps, base::Bytes colour = {},
                                 std::uint8_t version = 1) {
    base::Bytes p{1};
    put_le(p, w, 2);
    put_le(p, h, 2);
    p.push_back(fps);
    p.push_back(version);
    p.insert(p.end(), colour.begin(), colour.end());
    return p;
  }

 private:
  WaveKey chain_;
  std::uint32_t seq_ = 0;
};

// Datagrams to a port on 127.0.0.1, from a socket of their own.
class UdpTo {
 public:
  explicit UdpTo(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  bool send(base::ByteView datagram) const {
    return ::sendto(fd_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
           static_cast<ssize_t>(datagram.size());
  }

 private:
  base::UniqueFd fd_;
  sockaddr_in to_{};
};

// Waits that take what is there at once and otherwise let `limit` pass on a
// manual clock. It notes the limits asked and counts, per watched thread, the
// waits begun once its stop flag is up: one may be in flight as the flag
// rises; a loop that goes on waiting is cut off after four (the inbox read
// as closed).
class ManualBeamWait final : public BeamWait {
 public:
  std::expected<base::Bytes, base::RecvError> datagram(base::Receiver<base::Bytes>& inbox,
                                                       std::chrono::nanoseconds limit) override {
    if (const int late = begun(limit); late > 0) {
      clock.sleep_for(limit);
      return std::unexpected(late > 4 ? base::RecvError::closed : base::RecvError::empty);
    }
    auto got = inbox.try_recv();
    if (got || got.error() == base::RecvError::closed) return got;
    clock.sleep_for(limit);
    std::this_thread::yield();
    return inbox.try_recv();
  }
  std::vector<BeamFrame> frames(BeamFrames& frames, std::chrono::nanoseconds limit) override {
    if (begun(limit) > 0) {
      clock.sleep_for(limit);
      return {};
    }
    auto got = frames.take_all();
    if (!got.empty()) return got;
    clock.sleep_for(limit);
    std::this_thread::yield();
    return frames.take_all();
  }

  // Watches `stop` for waits of the thread named `name`.
  void watch(const std::string& name, std::shared_ptr<BeamStop> stop) {
    std::lock_guard lock(mu_);
    watched_.push_back({name, std::move(stop)});
  }
  std::chrono::nanoseconds longest_limit() const {
    std::lock_guard lock(mu_);
    return longest_;
  }
  int waits_after_stop(const std::string& name) const {
    std::lock_guard lock(mu_);
    auto it = after_stop_.find(name);
    return it == after_stop_.end() ? 0 : it->second;
  }

  base::ManualClock clock;

 private:
  // How many waits the calling thread began with its flag up, this one included.
  int begun(std::chrono::nanoseconds limit) {
    const std::string self = base::thread_name();
    std::lock_guard lock(mu_);
    longest_ = std::max(longest_, limit);
    for (const auto& [name, stop] : watched_) {
      if (name == self && stop->stop.load()) return ++after_stop_[name];
    }
    return 0;
  }
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::shared_ptr<BeamStop>>> watched_;
  std::chrono::nanoseconds longest_{0};
  std::map<std::string, int> after_stop_;
};

}  // namespace qorvat::wave::testing
