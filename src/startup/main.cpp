// Program entry: the first thread becomes the UI thread.

#include <string_view>
#include <vector>

#include "qorvat/startup/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  return qorvat::startup::run_program(args);
}
