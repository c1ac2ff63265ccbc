/*
 * Starts a program with posix_spawn, waits for it and returns its exit status and output. Both
 * output streams go to files rather than pipes, so a child that writes a lot cannot block on a
 * full pipe while the parent waits.
 */
#include "base/testing/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string_view>

extern char** environ;

namespace base::testing {
namespace {

std::string whole_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointers refer into `texts`, which must outlive them and stay unchanged. The closing null is
// the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, const ChildOptions& options) {
  const std::filesystem::path out = folder / "child-out.txt", err = folder / "child-err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, options.input.empty() ? "/dev/null" : options.input.c_str(),
                                   O_RDONLY, 0);
  // O_TRUNC clears what an earlier run left in the same folder; two runs at once need separate
  // folders.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    bool dropped = false;
    for (const std::string& prefix : options.drop_env) dropped = dropped || v.starts_with(prefix);
    if (!dropped) env_text.emplace_back(v);
  }
  // Added after the filter, so a variable given here stays even when its name matches a dropped
  // prefix.
  env_text.insert(env_text.end(), options.add_env.begin(), options.add_env.end());
  std::vector<char*> argv = pointers(argv_text), envp = pointers(env_text);
  pid_t pid = 0;
  ChildRun r;
  // The program is taken as a path; PATH is not searched.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  // A child ended by a signal keeps status -1, but its output is still collected below.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = whole_file(out);
  r.err = whole_file(err);
  return r;
}

}  // namespace base::testing
