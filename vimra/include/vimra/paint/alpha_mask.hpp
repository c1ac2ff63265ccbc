#pragma once
// A canvas-sized plane of coverage bytes that scales what a primitive paints.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vimra::paint {

class AlphaMask {
 public:
  // Refuses a byte count other than width × height with
  // "AlphaMask: pixels.len() (N) != width * height (W * H = P)".
  static std::expected<AlphaMask, std::string> make(std::vector<std::uint8_t> pixels,
                                                    std::size_t width, std::size_t height);

  std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }
  std::span<std::uint8_t> pixels() noexcept { return pixels_; }
  std::size_t width() const noexcept { return width_; }
  std::size_t height() const noexcept { return height_; }

 private:
  AlphaMask(std::vector<std::uint8_t> pixels, std::size_t width, std::size_t height)
      : pixels_(std::move(pixels)), width_(width), height_(height) {}

  std::vector<std::uint8_t> pixels_;
  std::size_t width_;
  std::size_t height_;
};

// A mask handed to a primitive must be the canvas's size; any other ends the process
// with "AlphaMask dimensions W×H don't match buffer W×H". No mask passes.
void require_mask_fits(const AlphaMask* mask, std::size_t width, std::size_t height);

}  // namespace vimra::paint
