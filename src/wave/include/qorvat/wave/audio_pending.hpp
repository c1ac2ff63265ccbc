#pragma once
// What the audio device side learns on its own threads about the output route
// and the volumes, left for the UI thread, which stores it as device settings:
// the route report (the output route the device switched to) and the volume
// reports, each behind its own lock. No operation holds both locks.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qorvat::wave {

struct AudioPending {
  std::optional<std::string> route;                           // the current output route's name
  std::vector<std::pair<std::string, std::int32_t>> volumes;  // each change, in the order reported
};

class AudioPendingSlots {
 public:
  // A newer route report replaces one not yet taken.
  void set_route(std::string route) {
    std::lock_guard lock(route_mu_);
    route_ = std::move(route);
  }
  void add_volume(std::string name, std::int32_t volume) {
    std::lock_guard lock(volume_mu_);
    volumes_.emplace_back(std::move(name), volume);
  }
  // Empties both (the bridge's take_ui_audio_events): the route report first,
  // then the volume reports, each under its own lock alone.
  AudioPending take() {
    AudioPending out;
    {
      std::lock_guard route_lock(route_mu_);
      out.route = std::exchange(route_, std::nullopt);
    }
    std::lock_guard volume_lock(volume_mu_);
    out.volumes = std::exchange(volumes_, {});
    return out;
  }

 private:
  std::mutex route_mu_;
  std::optional<std::string> route_;
  std::mutex volume_mu_;
  std::vector<std::pair<std::string, std::int32_t>> volumes_;
};

}  // namespace qorvat::wave
