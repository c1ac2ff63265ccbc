#pragma once
// Two jobs at once: `beside` on a short-lived worker thread while the calling
// thread runs `here`. When no thread can be started the two run one after the
// other.

#include <system_error>
#include <thread>

#include "base/thread.hpp"

namespace belmistrad {

template <class Beside, class Here>
void run_side_by_side(Beside& beside, Here& here) {
  std::thread worker;
  try {
    worker = base::spawn_named("yelb-mirror", [&beside] { beside(); });
  } catch (const std::system_error&) {
    here();
    beside();
    return;
  }
  here();
  worker.join();
}

}  // namespace belmistrad
