#pragma once
// Runs a program as a child process for the tests of command-line tools: its
// standard input from a file, its output and errors into files of the caller's
// folder, and its exit status.

#include <filesystem>
#include <string>
#include <vector>

namespace base::testing {

struct ChildRun {
  int status = -1;  // the exit status; -1 when it did not start or did not exit
  std::string out, err;
};

struct ChildOptions {
  std::filesystem::path input;              // standard input; empty: /dev/null
  std::vector<std::string> drop_env;        // prefixes of variables left out ("QXD_HEX_")
  std::vector<std::string> add_env;         // "NAME=value" added
};

// `program` with `args`; its output goes through files in `folder`.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, const ChildOptions& options = {});

}  // namespace base::testing
