// Program entry: the first thread becomes the UI thread.

#include <string_view>
#include <vector>

#include "qorvat/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  return qorvat::run_program(args);
}
