#pragma once
// One idea or fix request sent from this device, as the Ideas page lists it.

#include <array>
#include <cstdint>
#include <string>

namespace qorvat::app {

struct IdeaRecord {
  std::array<std::uint8_t, 32> id{};
  std::string kind;    // "idea" or "fix"
  std::string text;    // as written
  std::string status;  // empty until a result says what became of it
  std::string detail;  // what the status adds; empty when nothing
  std::string answer;  // the developer's answer; empty when none
  std::uint64_t time = 0;  // Orven ticks when sent
  friend bool operator==(const IdeaRecord&, const IdeaRecord&) = default;
};

}  // namespace qorvat::app
