#pragma once
// One instance per data folder. The first process takes an advisory lock on a
// lock file and listens on a Unix-domain socket; a later launch for the same
// folder finds the lock taken and talks to the running one instead: "yield\n",
// a wait for the lock, then "show\n". Both files sit in the runtime folder and
// are named after a hash of the data folder's path text. Every descriptor here
// is close-on-exec.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/unique_fd.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::platform {

// 64 lower-case hex digits of the BLAKE3 hash of the path's text (its bytes read
// as UTF-8, ill-formed parts replaced by U+FFFD).
std::string instance_name(const std::filesystem::path& data_dir);

// runtime_dir()/<instance name>.<leaf>; leaves are "lock" and "sock".
std::expected<std::filesystem::path, std::string> control_path(
    const std::filesystem::path& data_dir, std::string_view leaf);

// The held lock, or nothing when the lock file cannot be opened or another
// process (or another open of it in this one) holds the lock.
std::optional<base::UniqueFd> acquire_instance_lock(const std::filesystem::path& data_dir);

std::expected<base::UniqueFd, std::string> control_connect(const std::filesystem::path& socket_path);

// Whether "show\n" reached the folder's socket completely.
bool send_show_to_running(const std::filesystem::path& data_dir);

inline constexpr int kHandoffAttempts = 50;
inline constexpr std::chrono::milliseconds kHandoffPause{200};

struct Handoff {
  enum class Outcome : std::uint8_t {
    took_lock,  // the running instance let go; `lock` holds it now
    shown,      // the running instance was asked to show itself
    refused,    // it could not be reached
  };
  Outcome outcome = Outcome::refused;
  base::UniqueFd lock;
};

// For a lock found taken: asks the running instance to yield and retries the
// lock 50 times 200 ms apart (slept on `clock`); otherwise asks it to show itself.
Handoff hand_over_to_running(const std::filesystem::path& data_dir, base::Clock& clock);

// Deletes whatever is at the socket path, binds and listens there (backlog 128),
// and parks the listener for the event loop. A failure is logged; the program
// then runs without second-launch handoff.
void bind_control_socket(const std::filesystem::path& data_dir);

// The parked listener, taken out (nothing when none is parked).
std::optional<base::UniqueFd> take_pending_control_listener();

// Where control commands go: the event loop's proxy, set once the loop runs.
// Commands that arrive while it is empty are read and dropped.
void set_control_event_sink(std::shared_ptr<vimra::EventLoopProxy> proxy);

// Looks at what one connection sent: "show" (first four bytes) posts 9,
// otherwise "yield" (first five bytes) posts 10; anything else is ignored.
void control_dispatch(base::ByteView bytes);

// How long a connection may take to send its command before it is dropped, so a
// silent client cannot hold back the ones queued behind it.
inline constexpr std::chrono::milliseconds kControlReadTimeout{1000};

// Accepts one connection, reads once (at most 16 bytes, waiting at most
// `read_timeout`), dispatches what came and closes it.
void serve_control_connection(int listener,
                              std::chrono::milliseconds read_timeout = kControlReadTimeout);

// The listener thread's body: serves connections one at a time, forever.
[[noreturn]] void control_listener(base::UniqueFd listener);

}  // namespace qorvat::platform
