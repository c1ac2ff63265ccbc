#include "yelb/contexts.hpp"

namespace yelb {

std::string context_text(std::string_view app, std::string_view tail) {
  std::string out;
  out.reserve(app.size() + tail.size());
  out.append(app);
  out.append(tail);
  return out;
}

}  // namespace yelb
