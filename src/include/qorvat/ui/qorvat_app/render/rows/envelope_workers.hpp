#pragma once
// The workers that turn a waveform summary, a kept recording or an audio file
// into its waveform envelope, off the UI thread: "wave-env" reads a stored
// summary, "wave-env-derive" summarises a kept recording, "music-env" an audio
// file. At most four run at once: a hash asked for while four run is not marked
// pending and is simply asked for again by a later frame. One worker runs per
// hash; its result comes back over a channel the UI thread drains.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "qorvat/app/state/session_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/recording.hpp"

namespace qorvat::ui {

using EnvelopeHash = std::array<std::uint8_t, 32>;

// The blob store as a worker sees it: the bytes of a blob on this device.
using BlobReader = std::function<std::optional<base::Bytes>(const EnvelopeHash&)>;

struct EnvelopeResult {
  EnvelopeHash hash{};
  std::optional<wave::Envelope> envelope;  // none: the blob was missing or malformed
};

inline constexpr std::size_t kEnvelopeWorkerLimit = 4;

class EnvelopeWorkers {
 public:
  // `on_result` runs on the worker's thread once its result is queued (to wake the UI thread).
  EnvelopeWorkers(ThreadStarter start, BlobReader read, std::function<void()> on_result = {});

  // Starts a worker `name` for `hash` unless one is pending for it or four
  // run; answers whether it started one. A worker that cannot start leaves its
  // hash pending.
  bool request(const std::string& name, const EnvelopeHash& hash);
  bool pending(const EnvelopeHash& hash) const { return pending_.contains(hash); }
  // Workers started from now on read through `read`.
  void set_reader(BlobReader read);
  std::size_t running() const { return running_->load(); }

  // The finished envelopes, kept in `cache` and no longer pending. A failed
  // one stays pending, so no worker starts for it again.
  std::vector<EnvelopeResult> drain(std::map<EnvelopeHash, wave::Envelope>& cache);

 private:
  EnvelopeWorkers(ThreadStarter start, BlobReader read,
                  std::pair<base::Sender<EnvelopeResult>, base::Receiver<EnvelopeResult>> channel);
  ThreadStarter start_;
  BlobReader read_;
  std::shared_ptr<std::atomic<std::size_t>> running_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::set<EnvelopeHash> pending_;
  base::Sender<EnvelopeResult> results_tx_;
  base::Receiver<EnvelopeResult> results_rx_;
};

}  // namespace qorvat::ui
