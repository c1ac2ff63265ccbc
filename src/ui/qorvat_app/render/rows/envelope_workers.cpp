#include "qorvat/ui/qorvat_app/render/rows/envelope_workers.hpp"

#include "qorvat/wave/derive_env.hpp"
#include "qorvat/wave/envelope.hpp"
#include "qorvat/wave/music_env.hpp"
#include "qorvat/wave/wave_env_job.hpp"

namespace qorvat::ui {
namespace {

// The summary job a worker's name says: "wave-env" loads a stored summary
// document, "wave-env-derive" summarises a kept recording without one,
// "music-env" an audio file.
using SummaryJob = void (*)(wave::WaveEnvJob);
SummaryJob summary_job(const std::string& name) {
  if (name == "wave-env") return wave::load_wave_env;
  if (name == "wave-env-derive") return wave::derive_wave_env;
  if (name == "music-env") return wave::summarise_music;
  return nullptr;
}

}  // namespace

EnvelopeWorkers::EnvelopeWorkers(ThreadStarter start, BlobReader read, std::function<void()> on_result)
    : EnvelopeWorkers(std::move(start), std::move(read),
                      on_result ? base::channel<EnvelopeResult>(std::move(on_result)) : base::channel<EnvelopeResult>()) {}

EnvelopeWorkers::EnvelopeWorkers(ThreadStarter start, BlobReader read,
                                 std::pair<base::Sender<EnvelopeResult>, base::Receiver<EnvelopeResult>> channel)
    : start_(std::move(start)),
      read_(std::move(read)),
      results_tx_(std::move(channel.first)),
      results_rx_(std::move(channel.second)) {}

void EnvelopeWorkers::set_reader(BlobReader read) { read_ = std::move(read); }

bool EnvelopeWorkers::request(const std::string& name, const EnvelopeHash& hash) {
  if (pending_.contains(hash) || running_->load() >= kEnvelopeWorkerLimit) return false;
  pending_.insert(hash);
  running_->fetch_add(1);
  auto body = [hash, job = summary_job(name), read = read_, tx = results_tx_, running = running_]() mutable {
    EnvelopeResult result{hash, std::nullopt};
    if (job) {
      auto [summary_tx, summary_rx] = base::channel<wave::WaveEnvResult>();
      job(wave::WaveEnvJob{.result = std::move(summary_tx), .load = read, .hash = hash, .wake = {}});
      auto summary = summary_rx.try_recv();
      if (summary && summary->envs) result.envelope = wave::envelope_of(*summary->envs);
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
