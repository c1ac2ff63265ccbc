#pragma once
// A network namespace a test makes with iproute2 and removes when it ends. Code
// runs inside it on a thread of its own (a thread's network namespace is its
// own), so the test process never leaves the host's namespace and nothing sent
// inside can reach an address off this machine.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/testing/vectors.hpp"

namespace base::testing {

class NetNamespace {
 public:
  // A fresh namespace with its loopback up, or why none could be made (no
  // iproute2, no right to make one).
  static std::expected<NetNamespace, std::string> make(std::string_view tag);

  NetNamespace(NetNamespace&& other) noexcept;
  NetNamespace& operator=(NetNamespace&&) = delete;
  NetNamespace(const NetNamespace&) = delete;
  ~NetNamespace();

  const std::string& name() const { return name_; }
  // Runs `ip -n NAME ARGS`; false (and the command in the test's log) on failure.
  bool ip(std::string_view args) const;
  // Runs `fn` on a new thread that entered the namespace and waits for it;
  // false when the thread could not enter.
  bool run_inside(const std::function<void()>& fn) const;

 private:
  explicit NetNamespace(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace base::testing

// Makes `var` (a NetNamespace) or skips the current test with the reason;
// under CI=true, fails it instead. Use in a test body.
#define QORVAT_MAKE_NETNS(var, tag)                                                       \
  auto var##_made_ = ::base::testing::NetNamespace::make(tag);                           \
  if (!var##_made_) {                                                                    \
    if (::base::testing::under_ci()) FAIL() << "cannot make a network namespace under CI: " << var##_made_.error(); \
    GTEST_SKIP() << "no network namespace for this test: " << var##_made_.error();       \
  }                                                                                      \
  ::base::testing::NetNamespace& var = *var##_made_
