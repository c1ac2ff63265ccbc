/*
 * Sets and reads the calling thread's name, cutting it first because pthread_setname_np rejects an
 * overlong name.
 */
#include "base/thread.hpp"

#include <pthread.h>

namespace base {

void set_thread_name(std::string_view name) {
  std::string cut(name.substr(0, kThreadNameMax));
  pthread_setname_np(pthread_self(), cut.c_str());
}

std::string thread_name() {
  char buf[kThreadNameMax + 1] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
  return buf;
}

}  // namespace base
