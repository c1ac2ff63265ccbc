#pragma once
// Threads named after their job.

#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace base {

// Longest name the kernel keeps; longer names are cut to this.
inline constexpr std::size_t kThreadNameMax = 15;

// Names the calling thread.
void set_thread_name(std::string_view name);

// The calling thread's name ("" when it cannot be read).
std::string thread_name();

// Starts `fn` on a new thread that carries `name` from its first instruction.
template <class Fn>
std::thread spawn_named(std::string name, Fn&& fn) {
  return std::thread([name = std::move(name), fn = std::forward<Fn>(fn)]() mutable {
    set_thread_name(name);
    fn();
  });
}

}  // namespace base
