#pragma once
// What the engine reports besides its results: unusual conditions go to a sink
// that the vault's owner installs (the storage service logs them).

#include <cstdint>
#include <string>

namespace belmistrad {

struct StorageEvent {
  enum class Kind : std::uint8_t {
    MirrorDegraded,  // the secondary failed and was dropped for the session
    LiveLapAverted,  // a tract append aimed at a live position was refused
  };
  Kind kind = Kind::MirrorDegraded;
  std::uint64_t lba = 0;  // LiveLapAverted: the tract position aimed at

  static StorageEvent mirror_degraded() { return {Kind::MirrorDegraded, 0}; }
  static StorageEvent live_lap_averted(std::uint64_t lba) { return {Kind::LiveLapAverted, lba}; }
  bool operator==(const StorageEvent&) const = default;
};

class StorageEventSink {
 public:
  virtual ~StorageEventSink() = default;
  // Called on the thread that drives the vault.
  virtual void on_event(const StorageEvent& event) = 0;
};

// Drops every event; the mirror's sink until its owner installs one.
class NullEventSink final : public StorageEventSink {
 public:
  void on_event(const StorageEvent&) override {}
};

}  // namespace belmistrad
