#pragma once
// Continuing as a fresh process of the binary an update or a wipe left at a
// path: the drafts are saved, the durable writes drained and the log flushed,
// then the process image is replaced with the program's own arguments. A
// failed replacement is logged once and the old image runs on.

#include <functional>
#include <string>
#include <vector>

namespace qorvat::app {

struct AppState;

// Replaces the process image by the file at `path` with the arguments `args`
// (the new program name is the path itself; a path without a "/" is looked up
// along PATH); returns only when that failed, with the error's text.
using ProcessReplacer = std::function<std::string(const std::string& path, const std::vector<std::string>& args)>;

// The system's replacement (execvp).
std::string replace_process_image(const std::string& path, const std::vector<std::string>& args);

struct RestartFields {
  // The program's command-line arguments after its name, as main got them.
  std::vector<std::string> program_args;
  // The system's replacement unless a test sets one.
  ProcessReplacer process_replacer;
};

// Late in the tick: nothing unless a restart path is set; the path is taken
// whatever happens next.
void restart_step(AppState& app);

}  // namespace qorvat::app
