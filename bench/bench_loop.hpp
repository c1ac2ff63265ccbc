#pragma once
// A loop pass as the window host sees it in the benchmarks: one display of a
// given size, windows from the in-memory shell, no waiting.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::bench {

class BenchLoop final : public vimra::ActiveLoop {
 public:
  BenchLoop(std::uint32_t display_width, std::uint32_t display_height)
      : display_{0, 0, display_width, display_height} {}

  std::expected<std::unique_ptr<vimra::Window>, std::string> create_window(
      const vimra::WindowAttributes& attributes) override {
    return fake.make_window(attributes);
  }
  std::vector<vimra::DisplayInfo> displays() const override {
    return {{"bench", display_, display_}};
  }
  void wait_until(base::Clock::Monotonic) override {}
  std::optional<base::Clock::Monotonic> wake_instant() const override { return std::nullopt; }
  void exit() override {}

  vimra::FakeEventLoop fake;

 private:
  vimra::DesktopRect display_;
};

}  // namespace qorvat::bench
