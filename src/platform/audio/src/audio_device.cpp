/*
 * Runs one audio session on a thread of its own and guards the start, the first open and the stop
 * with one mutex and condition variable. start() creates the host and spawns run(), which opens
 * the session, publishes the result and then polls it. stop() sets the flag that ends the wait in
 * run() at once instead of after the half second.
 */
#include "qorvat/platform/audio/audio_device.hpp"

#include <chrono>
#include <utility>

#include "logging/log.hpp"

namespace qorvat::platform::audio {
namespace {

constexpr auto kPollEvery = std::chrono::milliseconds(500);

}  // namespace

AudioDevice::AudioDevice(std::shared_ptr<wave::AudioBridge> bridge, HalClock clock, HostFactory hosts)
    : bridge_(std::move(bridge)), clock_(std::move(clock)), hosts_(std::move(hosts)) {}

AudioDevice::~AudioDevice() { stop(); }

void AudioDevice::start() {
  {
    std::lock_guard lock(mu_);
    if (started_ || stopping_) return;
    started_ = true;
  }
  auto host = hosts_();
  if (!host) {
    logging::log_record(logging::Level::warn, "AUDIO: no audio driver \u2014 {}; calls have no microphone and no speaker",
                        {logging::LogValue::of_text(host.error().text)});
    // A start that failed also counts as tried, otherwise wait_first_open() would keep waiting;
    // opened_ stays false.
    std::lock_guard lock(mu_);
    tried_ = true;
    cv_.notify_all();
    return;
  }
  host_ = std::move(*host);
  thread_ = host_->spawn("qorvat-audio", [this] { run(); });
  if (!thread_) {
    logging::log_record(logging::Level::error, "AUDIO: the audio thread did not start");
    host_.reset();
    std::lock_guard lock(mu_);
    tried_ = true;
    cv_.notify_all();
  }
}

void AudioDevice::run() {
  // The session lives on this thread's stack, so open, poll and close all run here.
  AudioSession session(bridge_, *host_, clock_);
  const bool opened = session.open().has_value();
  std::unique_lock lock(mu_);
  tried_ = true;
  opened_ = opened;
  cv_.notify_all();
  while (!stopping_) {
    if (cv_.wait_for(lock, kPollEvery, [this] { return stopping_; })) break;
    // Polling may reopen devices, so the lock is released and stop() and wait_first_open() need
    // not wait for it.
    lock.unlock();
    session.poll();
    lock.lock();
  }
  lock.unlock();
  session.close();
}

void AudioDevice::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }
  // The join comes before the host is destroyed, because the session in run() holds a reference to
  // it and closes its streams last.
  if (thread_) thread_->join();
  thread_.reset();
  host_.reset();
}

bool AudioDevice::wait_first_open() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return tried_ || stopping_; });
  return opened_;
}

}  // namespace qorvat::platform::audio
