#include "qorvat/ui/qorvat_app/render/envelope_workers.hpp"

#include "qorvat/wave/wav_audio.hpp"

namespace qorvat::ui {

EnvelopeWorkers::EnvelopeWorkers(ThreadStarter start, BlobReader read, std::function<void()> on_result)
    : EnvelopeWorkers(std::move(start), std::move(read),
                      on_result ? base::channel<EnvelopeResult>(std::move(on_result)) : base::channel<EnvelopeResult>()) {}

EnvelopeWorkers::EnvelopeWorkers(ThreadStarter start, BlobReader read,
                                 std::pair<base::Sender<EnvelopeResult>, base::Receiver<EnvelopeResult>> channel)
    : start_(std::move(start)),
      read_(std::move(read)),
      results_tx_(std::move(channel.first)),
      results_rx_(std::move(channel.second)) {}

bool EnvelopeWorkers::request(const std::string& name, const EnvelopeHash& hash) {
  if (pending_.contains(hash) || running_->load() >= kEnvelopeWorkerLimit) return false;
  pending_.insert(hash);
  running_->fetch_add(1);
  // Audio files may be WAV files; call recordings are read only in their own form.
  const bool audio_file = name == "music-env";
  auto body = [hash, audio_file, read = read_, tx = results_tx_, running = running_]() mutable {
    EnvelopeResult result{hash, std::nullopt};
    if (const std::optional<base::Bytes> bytes = read(hash)) {
      std::optional<wave::WaveRecording> recording = wave::read_wave_recording(*bytes);
      if (!recording && audio_file) recording = wave::read_wav_audio(*bytes);
      if (recording) result.envelope = wave::recording_envelope(*recording);
    }
    // The slot is free before the result shows, so a frame that sees the
    // result may start the next worker at once.
    running->fetch_sub(1);
    (void)tx.send(std::move(result));
  };
  if (!start_(name, std::move(body))) {
    running_->fetch_sub(1);
    return false;
  }
  return true;
}

std::vector<EnvelopeResult> EnvelopeWorkers::drain(std::map<EnvelopeHash, wave::Envelope>& cache) {
  std::vector<EnvelopeResult> out;
  while (auto got = results_rx_.try_recv()) {
    if (got->envelope) {
      pending_.erase(got->hash);
      cache.insert_or_assign(got->hash, *got->envelope);
    }
    out.push_back(std::move(*got));
  }
  return out;
}

}  // namespace qorvat::ui
