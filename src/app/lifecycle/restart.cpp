// The restart into a new binary.

#include "qorvat/app/lifecycle/restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logging/log.hpp"
#include "qorvat/app/conversations/draft_store.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/state/window_state.hpp"

namespace qorvat::app {

std::string replace_process_image(const std::string& path, const std::vector<std::string>& args) {
  const auto has_nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (has_nul(path)) return "the path contains a NUL byte";
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) {
    if (has_nul(a)) return "an argument contains a NUL byte";
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  ::execvp(path.c_str(), argv.data());
  return std::strerror(errno);
}

void restart_step(AppState& app) {
  if (!app.reexec_path) return;
  const std::string path = std::move(*app.reexec_path);
  app.reexec_path.reset();
  logging::info("UPDATE: re-exec into the new binary");
  save_open_draft(app);
  post_refused_persists(app);
  drain_durable_writes(app);
  logging::flush_log();
  const std::string error =
      app.process_replacer ? app.process_replacer(path, app.program_args) : replace_process_image(path, app.program_args);
  logging::info("UPDATE: re-exec failed: {} \u2014 keep running the old image", {logging::LogValue::of_text(error)});
}

}  // namespace qorvat::app
