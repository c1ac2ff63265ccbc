#pragma once
// Runs the built program as a child process in the test's sandbox: a clean set of
// descriptors, standard output and error captured in files.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_testing.hpp"

extern char** environ;

namespace qorvat::testing {

// Where the build put the program and the restart test's helper (program_paths.cpp).
std::filesystem::path built_program();
std::filesystem::path restart_helper_program();

struct Child {
  pid_t pid = -1;
  std::filesystem::path out_file, err_file;

  // Waits for the child; the exit status, or 128 + signal when it was killed.
  int wait() {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string out() const { return slurp(out_file); }
  std::string err() const { return slurp(err_file); }
};

inline Child spawn_program(const std::filesystem::path& program, std::vector<std::string> args,
                           const std::filesystem::path& capture_dir) {
  static int counter = 0;
  ++counter;
  Child c;
  c.out_file = capture_dir / ("out" + std::to_string(counter));
  c.err_file = capture_dir / ("err" + std::to_string(counter));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, c.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, c.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  std::vector<char*> argv;
  std::string argv0 = program.string();
  argv.push_back(argv0.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&c.pid, argv0.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0);
  return c;
}

// The program's tests: the runtime sandbox with the dummy video and audio drivers
// and a folder for the children's output. A child left running is killed at the end.
class ProgramSandbox : public RuntimeSandbox {
 protected:
  void SetUp() override {
    RuntimeSandbox::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::create_directories(root() / "capture");
  }
  void TearDown() override {
    if (running_.pid > 0) {
      ::kill(running_.pid, SIGKILL);
      running_.wait();
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    RuntimeSandbox::TearDown();
  }

  Child running_;
};

}  // namespace qorvat::testing
