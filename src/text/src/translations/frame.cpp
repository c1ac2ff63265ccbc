// The "{}" filler every translated table shares.

#include "frame.hpp"

namespace qorvat::text::translations {

std::string fill(std::string_view pattern, std::span<const std::string_view> args, const ArgOrder* order) {
  auto arg = [&](std::size_t i) -> std::string_view {
    std::size_t at = i;
    if (order) {
      // Order numbers count from 1, and zero marks an unused slot, because a row shorter than the
      // array is padded with zeros. With the order {2, 1} the first placeholder takes args[1] and
      // the second args[0].
      if (i >= order->order.size() || order->order[i] == 0) return {};
      at = order->order[i] - 1u;
    }
    return at < args.size() ? args[at] : std::string_view{};
  };
  // This first pass only measures, so that the text is built in one reservation. The "{}" marks
  // stay counted, making it an upper bound: "{} / {}" with "3" and "12" reserves 10 bytes for 6.
  std::size_t size = pattern.size();
  std::size_t n = 0;
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos; at = pattern.find("{}", at + 2)) {
    size += arg(n++).size();
  }
  std::string out;
  out.reserve(size);
  std::size_t from = 0;
  n = 0;
  // The search runs over the pattern and never over the output, so an argument that itself
  // contains "{}" is copied as it stands and takes no later argument.
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos; at = pattern.find("{}", from)) {
    out.append(pattern.substr(from, at - from));
    out.append(arg(n++));
    from = at + 2;
  }
  out.append(pattern.substr(from));
  return out;
}

}  // namespace qorvat::text::translations
