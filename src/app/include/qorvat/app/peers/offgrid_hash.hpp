#pragma once
// The handle hash of an add made off-grid. The hash is memory-hard (about
// 25 MB and a second of a core), so one thread computes it at a time: a handle
// typed while it runs waits and replaces any handle still waiting, and only
// the newest handle's hash is ever given out.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "qorvat/network/handle_query/handle_query.hpp"

namespace qorvat::app::peers {

struct OffGridHashJob {
  std::string handle;
  std::array<std::uint8_t, 32> hash{};
  friend bool operator==(const OffGridHashJob&, const OffGridHashJob&) = default;
};

class OffGridHasher {
 public:
  // `done` runs on the hash thread after a newest hash is ready (to wake the loop).
  explicit OffGridHasher(network::HandleHasher hash, std::function<void()> done = {});
  // Waits for the hash under way; a waiting handle is dropped.
  ~OffGridHasher();
  OffGridHasher(const OffGridHasher&) = delete;
  OffGridHasher& operator=(const OffGridHasher&) = delete;

  // Hashes `handle` next: at once when no hash runs, else after the running
  // one, in place of any handle still waiting. Any result not yet taken is
  // dropped.
  void submit(std::string handle);
  // The newest handle's hash once it is ready, taken once.
  std::optional<OffGridHashJob> take();

 private:
  void run();

  network::HandleHasher hash_;
  std::function<void()> done_;
  std::mutex mu_;
  std::optional<std::string> waiting_;
  std::uint64_t generation_ = 0;
  std::optional<OffGridHashJob> ready_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace qorvat::app::peers
