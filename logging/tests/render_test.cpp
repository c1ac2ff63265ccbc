/*
 * Checks how a message and its typed values become one line of text. Whole strings are compared,
 * so a stray or missing character fails as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logging/log_reader.hpp"

namespace logging {
namespace {

TEST(RenderLogMessage, PlaceholdersBracesAndCounts) {
  const std::vector<LogValue> seven = {LogValue::of_unsigned(7)};
  const std::vector<LogValue> none;
  // Values are used up in order, and a placeholder beyond the last one becomes nothing: "a {} b {}
  // c" with only 7 leaves two spaces before the c. An unclosed brace takes the rest of the message
  // with it.
  struct Case {
    std::string_view message;
    const std::vector<LogValue>* values;
    std::string_view text;
  } cases[] = {
      {"a {} b {} c", &seven, "a 7 b  c"},
      {"gone {}", &none, "gone "},
      {"{{x}} {} }", &seven, "{x} 7 }"},
      {"named {count} done", &seven, "named 7 done"},
      {"open {", &seven, "open 7"},
      {"open {never closed", &seven, "open 7"},
      {"", &seven, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_log_message(c.message, *c.values), c.text) << c.message;
  }
}

TEST(RenderLogMessage, DisplayFormOfEveryKind) {
  // The text value "t{}" must come out unchanged: braces inside a value are not placeholders.
  const std::vector<LogValue> values = {
      LogValue::of_unsigned(18446744073709551615ULL),
      LogValue::of_signed(-42),
      LogValue::of_float(0.1),
      LogValue::of_flag(true),
      LogValue::of_text("t{}"),
      LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383)),
      LogValue::of_addr(SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 80)),
      LogValue::of_version(9),
  };
  EXPECT_EQ(render_log_message("{} {} {} {} {} {} {} {}", values),
            "18446744073709551615 -42 0.1 true t{} 10.0.0.1:4383 [::1]:80 9");
}

}  // namespace
}  // namespace logging
