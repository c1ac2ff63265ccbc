/*
 * Keeps process-wide counts of paints and sprite renders, which any thread may bump.
 */
#include "vimra/paint/paint_stats.hpp"

#include <atomic>

namespace vimra::paint {
namespace {

std::atomic<std::uint64_t> g_paints{0};
std::atomic<std::uint64_t> g_sprite_renders{0};

}  // namespace

void count_paint() noexcept { g_paints.fetch_add(1, std::memory_order_relaxed); }
// Reading and zeroing are one atomic step, so no concurrent increment is lost between them.
std::uint64_t take_paint_count() noexcept { return g_paints.exchange(0, std::memory_order_relaxed); }
// Replaces the current count; it doesn't add to it.
void restore_paint_count(std::uint64_t count) noexcept { g_paints.store(count, std::memory_order_relaxed); }

void count_sprite_render() noexcept { g_sprite_renders.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t take_sprite_render_count() noexcept {
  return g_sprite_renders.exchange(0, std::memory_order_relaxed);
}

}  // namespace vimra::paint
