/*
 * Keeps one running instance per data directory and lets later launches talk to it. A locked file
 * decides who is running, and a Unix socket beside it carries the commands "show" and "yield";
 * both names come from a hash of the data directory. A later launch goes through
 * hand_over_to_running, which ends up with the lock or asks for the window to be shown. The
 * running instance binds the socket, parks the listener until it is taken, and control_listener
 * then turns each command into an event for the proxy set as sink.
 */
#include "qorvat/platform/control_socket.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/encoding.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::platform {
namespace {

namespace fs = std::filesystem;
using logging::Level;
using logging::LogValue;

// The longest command, "yield" with its newline, is 6 bytes, so one read of this size holds it.
constexpr std::size_t kReadMax = 16;
constexpr int kBacklog = 128;

std::mutex g_pending_mu;
std::optional<base::UniqueFd> g_pending;  // guarded by g_pending_mu

std::mutex g_sink_mu;
std::shared_ptr<vimra::EventLoopProxy> g_sink;  // guarded by g_sink_mu

std::string errno_text(int err) { return std::strerror(err); }

// Writes all of `text`, resuming after interruptions and short writes.
bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a peer that has already closed into an ordinary error; otherwise SIGPIPE
    // could end the process.
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::expected<sockaddr_un, std::string> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The kernel reads the path up to its first zero byte, so an embedded one would quietly name a
  // different socket.
  if (text.find('\0') != std::string::npos) {
    return std::unexpected(std::string("socket path holds a zero byte"));
  }
  // An equal size is refused as well, because one byte is needed for the closing zero, which the
  // zero-initialised address supplies.
  if (text.size() >= sizeof(addr.sun_path)) {
    return std::unexpected(std::string("socket path too long for a socket address"));
  }
  std::memcpy(addr.sun_path, text.data(), text.size());
  return addr;
}

// True means the command was handed to the connection, not that the other instance has acted on
// it.
bool send_command(const fs::path& data_dir, std::string_view command) {
  auto path = control_path(data_dir, "sock");
  if (!path) return false;
  auto conn = control_connect(*path);
  return conn && send_all(conn->get(), command);
}

void park_listener(base::UniqueFd listener) {
  std::lock_guard lock(g_pending_mu);
  g_pending = std::move(listener);  // an older parked listener is closed
}

void log_bind_failure(const std::string& path, const std::string& why) {
  logging::log_record(Level::info, "CONTROL: bind {} failed: {} (second-launch handoff disabled)",
                      {LogValue::of_text(path), LogValue::of_text(why)});
}

}  // namespace

// Hashing gives a name of fixed length without separators, however long the directory path is. The
// text is hashed as given, so all launches must spell the directory the same way: a relative and
// an absolute path give two different instances.
std::string instance_name(const fs::path& data_dir) {
  std::string text = base::utf8_lossy(data_dir.native());
  return base::to_hex(primitives::blake3(base::as_bytes(text)));
}

std::expected<fs::path, std::string> control_path(const fs::path& data_dir, std::string_view leaf) {
  auto dir = runtime_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / (instance_name(data_dir) + "." + std::string(leaf));
}

// The lock lasts as long as the returned descriptor stays open, so the caller must keep it.
// Nothing is returned when another instance holds the lock, but also when the path or the file
// cannot be had.
std::optional<base::UniqueFd> acquire_instance_lock(const fs::path& data_dir) {
  auto path = control_path(data_dir, "lock");
  if (!path) return std::nullopt;
  // Only the lock counts, not the file's existence, so a file left from an earlier run does no
  // harm. O_CLOEXEC keeps started programs from inheriting the descriptor and with it the lock.
  base::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd) return std::nullopt;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return fd;
}

std::expected<base::UniqueFd, std::string> control_connect(const fs::path& socket_path) {
  auto addr = socket_address(socket_path);
  if (!addr) return std::unexpected(addr.error());
  base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(errno_text(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0) {
    return std::unexpected(errno_text(errno));
  }
  return fd;
}

bool send_show_to_running(const fs::path& data_dir) { return send_command(data_dir, "show\n"); }

// Asks the running instance to yield and then tries for its lock, at most kHandoffAttempts times
// with a pause before each try. If the lock never comes free, it falls back to asking for the
// window.
Handoff hand_over_to_running(const fs::path& data_dir, base::Clock& clock) {
  Handoff result;
  if (send_command(data_dir, "yield\n")) {
    for (int attempt = 0; attempt < kHandoffAttempts; ++attempt) {
      clock.sleep_for(kHandoffPause);
      if (auto lock = acquire_instance_lock(data_dir)) {
        logging::log_info("LIFELINE: took the lock over from a yielding lifeline instance");
        result.outcome = Handoff::Outcome::took_lock;
        result.lock = std::move(*lock);
        return result;
      }
    }
  }
  // Reached when "yield" could not be sent and also when the lock stayed taken. Outcome refused
  // means that "show" could not be delivered either.
  result.outcome =
      send_show_to_running(data_dir) ? Handoff::Outcome::shown : Handoff::Outcome::refused;
  return result;
}

// Removes whatever socket file is at the path, since bind fails on an existing one. Call it only
// while holding the instance lock, or it cuts off the instance that is running. Failures are
// logged and the program goes on without the handoff.
void bind_control_socket(const fs::path& data_dir) {
  auto path = control_path(data_dir, "sock");
  if (!path) {
    log_bind_failure(instance_name(data_dir) + ".sock", path.error());
    return;
  }
  ::unlink(path->c_str());
  auto addr = socket_address(*path);
  if (!addr) {
    log_bind_failure(path->string(), addr.error());
    return;
  }
  base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0 ||
      ::listen(fd.get(), kBacklog) != 0) {
    log_bind_failure(path->string(), errno_text(errno));
    return;
  }
  // The socket is already listening, so launches that connect while it is parked wait in the
  // backlog until someone accepts.
  park_listener(std::move(fd));
}

std::optional<base::UniqueFd> take_pending_control_listener() {
  std::lock_guard lock(g_pending_mu);
  std::optional<base::UniqueFd> out = std::move(g_pending);
  // A moved-from optional still counts as holding a value; without the reset, a second call would
  // return an empty descriptor instead of nothing.
  g_pending.reset();
  return out;
}

void set_control_event_sink(std::shared_ptr<vimra::EventLoopProxy> proxy) {
  // Declared before the lock guard so that it is destroyed after it: the old proxy's destructor
  // then runs with the mutex already released.
  std::shared_ptr<vimra::EventLoopProxy> old;
  std::lock_guard lock(g_sink_mu);
  old = std::exchange(g_sink, std::move(proxy));
}

void control_dispatch(base::ByteView bytes) {
  std::shared_ptr<vimra::EventLoopProxy> proxy;
  {
    std::lock_guard lock(g_sink_mu);
    // The copy keeps the proxy alive while the event is sent outside the mutex, even if another
    // thread replaces the sink meanwhile.
    proxy = g_sink;
  }
  if (!proxy) return;
  std::string_view text = base::as_chars(bytes);
  // Only the start is compared, so "show\n" matches with its newline. Anything that begins with
  // neither command is ignored.
  if (text.size() >= 4 && text.starts_with("show")) {
    logging::log_info("CONTROL: show requested by a second launch \u2014 surfacing the window");
    (void)proxy->send_event(vimra::host::kShowEvent);
  } else if (text.size() >= 5 && text.starts_with("yield")) {
    logging::log_info("CONTROL: yield requested by a full-UI launch");
    (void)proxy->send_event(vimra::host::kYieldEvent);
  }
}

void serve_control_connection(int listener, std::chrono::milliseconds read_timeout) {
  base::UniqueFd conn(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (!conn) {
    // Out of descriptors and the like: pause instead of spinning on the error.
    if (errno != EINTR && errno != ECONNABORTED) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return;
  }
  timeval tv{};
  // Splits milliseconds into the two fields: 1500 becomes 1 second and 500000 microseconds.
  // Connections are served one at a time, so the limit stops a silent client from holding up the
  // rest; a value of 0 would mean no limit.
  tv.tv_sec = static_cast<time_t>(read_timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((read_timeout.count() % 1000) * 1000);
  ::setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  std::uint8_t buf[kReadMax];
  ssize_t n = ::recv(conn.get(), buf, sizeof(buf), 0);
  // A timeout, an error or a closed connection gives an empty view, which matches no command.
  control_dispatch(base::ByteView(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

// Never returns, so it needs a thread of its own; it owns the listener for as long as it runs.
void control_listener(base::UniqueFd listener) {
  for (;;) serve_control_connection(listener.get());
}

}  // namespace qorvat::platform
