/*
 * Supplies the separate steps of program start: reading arguments, choosing the data directory,
 * clearing update leftovers, writing the opening log lines and deciding whether this process may
 * run. The last is the gate: take_instance either gives the caller the instance lock or returns
 * the status to exit with. The data directory matters to that decision, because the lock belongs
 * to it and a second instance needs another one.
 */
#include "qorvat/startup/startup.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/format.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "qorvat/network/updates/update_files.hpp"
#include "qorvat/platform/control_socket.hpp"
#include "qorvat/startup/build_info.hpp"

namespace qorvat::startup {
namespace {

namespace fs = std::filesystem;
using logging::Level;
using logging::LogValue;

// A non-empty HOME wins over the user database, and an empty one counts as unset.
std::optional<fs::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return fs::path(h);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, and 16384 bytes are used then. The strings in pw
  // point into this buffer, so the path is built before it goes away.
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  // A return of 0 with found still null means that the user has no entry.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

// Unknown words are ignored, and neither order nor repetition matters.
Options parse_options(std::span<const std::string_view> args) {
  Options o;
  for (std::string_view a : args) {
    if (a == "test-panic") o.test_panic = true;
    if (a == "--lifeline") o.lifeline = true;
    if (a == "--background") o.background = true;
  }
  return o;
}

fs::path data_dir() {
  // Only an absolute path counts: "/tmp/a" gives "/tmp/a/qorvat", while "a" or an empty value
  // falls through to the home directory.
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && c[0] == '/') {
    return fs::path(c) / "qorvat";
  }
  if (auto home = home_dir()) return *home / ".config" / "qorvat";
  // With no home either, the current directory itself is used, without a qorvat subdirectory.
  return fs::path(".");
}

void remove_update_leftovers() {
  auto exe = network::current_exe_path();
  if (!exe) return;
  for (const fs::path& p : network::update_leftovers(*exe)) {
    struct stat st {};
    // lstat does not follow links, so a link to a directory is removed as a link, while a real
    // directory stays. A failed unlink is ignored and start-up goes on.
    if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
  }
}

void log_banner() {
  const BuildInfo& b = build_info();
  logging::log_record(Level::info, "qorvat v{}.{}.{} \u00b7 commit {} \u00b7 {} \u00b7 {}",
                      {LogValue::of_version(b.major), LogValue::of_version(b.minor),
                       LogValue::of_version(b.patch), LogValue::of_text(std::string(b.commit)),
                       LogValue::of_text(std::string(b.update_target)),
                       LogValue::of_text(std::string(b.build_target))});
}

void log_credits() {
  constexpr std::string_view kLines[] = {
      "",
      "Qorvat Zerizoded - Distilled to what messaging actually requires, for true data sovereignty",
      "Made by the Qorvat developers \u2014 reach us through the project's issue tracker",
      "",
      "I built this to give you the best damn secure messaging experience possible.",
      "Your data belongs to you\u2014no servers, no tracking, no compromises.",
      "",
      "Feedback: Settings \u2192 Diagnostics, or the project's issue tracker",
      "(Qorvat messenger coming soon\u2014for now there's only ~3 of us!)",
      "",
  };
  for (std::string_view line : kLines) logging::log_info(line);
}

void enroll_residency(bool opted_out) {
  if (opted_out) return;
  // No login-time registration exists on this platform.
  logging::log_record(Level::info,
                      "RESIDENT: default-on enrollment failed: {} (still resident this session)",
                      {LogValue::of_text("autostart not supported on this platform")});
}

std::string refusal_text(const fs::path& data_dir) {
  // File names on Linux need not be valid UTF-8, hence the lossy conversion for the message.
  return base::format(
      "qorvat: another instance is already running for this data dir:\n  {}\nFor a second instance "
      "(two-party testing) give it a data dir of its own: start it with another XDG_CONFIG_HOME (the "
      "data dir is $XDG_CONFIG_HOME/qorvat, or $HOME/.config/qorvat without an absolute XDG_CONFIG_HOME).\n",
      base::utf8_lossy(data_dir.native()));
}

// An empty result means carry on, and only then is lock filled. The caller has to keep it for as
// long as the program runs.
std::optional<int> take_instance(const fs::path& data_dir, base::Clock& clock, std::ostream& out,
                                 std::ostream& err, base::UniqueFd& lock) {
  if (auto held = platform::acquire_instance_lock(data_dir)) {
    lock = std::move(*held);
    return std::nullopt;
  }
  // The lock is taken, so the running instance is asked to show itself. This can still end with
  // the lock in our hands, which counts as a normal start.
  platform::Handoff h = platform::hand_over_to_running(data_dir, clock);
  switch (h.outcome) {
    case platform::Handoff::Outcome::took_lock:
      lock = std::move(h.lock);
      return std::nullopt;
    case platform::Handoff::Outcome::shown:
      out << kShownNotice << std::flush;
      // The running instance has come forward, so this launch did its job and exits with success.
      return 0;
    case platform::Handoff::Outcome::refused:
      break;
  }
  err << refusal_text(data_dir) << std::flush;
  return 1;
}

}  // namespace qorvat::startup
