#pragma once
// What the audio glue learns on its own threads about the output route and
// the volumes, left for the UI thread, which stores it as device settings.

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

// The two pending slots, each behind its own lock.
class AudioPendingSlots {
 public:
  void set_route(std::string route) {
    std::lock_guard lock(route_mu_);
    route_ = std::move(route);
  }
  void add_volume(std::string name, std::int32_t volume) {
    std::lock_guard lock(volume_mu_);
    volumes_.emplace_back(std::move(name), volume);
  }
  // Empties both: the route slot stays locked while the volume slot is emptied.
  AudioPending take() {
    AudioPending out;
    std::lock_guard route_lock(route_mu_);
    out.route = std::exchange(route_, std::nullopt);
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
