/*
 * Turns the current call stack into text, one numbered line per frame. A frame whose symbol cannot
 * be demangled keeps its raw text, and when no symbols come back the bare addresses are printed
 * instead.
 */
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/format.hpp"
#include "logging/crash.hpp"

namespace logging {
namespace {

// "binary(mangled+0x1f) [0x...]" with the symbol demangled when it can be.
std::string frame_text(const char* raw) {
  std::string s(raw);
  auto open = s.find('(');
  auto plus = s.find('+', open == std::string::npos ? 0 : open);
  // With no name between the bracket and the plus, as in "app(+0x1f)", there is nothing to
  // demangle.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = -1;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !name) return s;
  return s.substr(0, open + 1) + name.get() + s.substr(plus);
}

}  // namespace

std::string capture_backtrace() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  // backtrace_symbols puts the pointers and their strings in one malloc block, so freeing the
  // array frees every line.
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames, n), std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out.push_back('\n');
    out += base::format("  {}: ", i);
    if (symbols) {
      out += frame_text(symbols.get()[i]);
    } else {
      out += base::format("{}", reinterpret_cast<std::uintptr_t>(frames[i]));
    }
  }
  if (n == 0) out = "  (no frames could be captured)";
  return out;
}

}  // namespace logging
