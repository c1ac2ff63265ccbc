#include "qxd/error.hpp"

#include <gtest/gtest.h>

namespace qxd {
namespace {

TEST(QxdError, DisplayAndDebugTexts) {
  struct Case { QxdError e; const char* display; const char* debug; };
  const Case cases[] = {
      {QxdError::unexpected_eof(8, 3), "Unexpected end of file: expected 8 bytes, got 3",
       "UnexpectedEof { expected: 8, got: 3 }"},
      {QxdError::invalid_size_marker(0x32), "Invalid size marker: 50", "InvalidSizeMarker(50)"},
      {QxdError::invalid_type_marker(0x32), "Invalid type marker: 2", "InvalidTypeMarker(50)"},
      {QxdError::invalid_type_marker(0xC5), "Invalid type marker: \xC3\x85", "InvalidTypeMarker(197)"},
      {QxdError::value_out_of_range(), "Value out of range for target type", "ValueOutOfRange"},
      {QxdError::invalid_inclusive(), "Invalid inclusive encoding", "InvalidInclusive"},
      {QxdError::invalid_tensor("too big"), "Invalid tensor: too big", "InvalidTensor(\"too big\")"},
      {QxdError::invalid_mopelt(3, 7), "Invalid Mopelt type: F3E7", "InvalidMopelt { f: 3, e: 7 }"},
      {QxdError::other("x"), "x", "Other(\"x\")"},
      {QxdError::eof("Expected \"a\""), "Expected \"a\"", "UnexpectedEofMsg(\"Expected \\\"a\\\"\")"},
      {QxdError::invalid("bad"), "bad", "InvalidDataMsg(\"bad\")"},
      {QxdError::unsupported("no"), "no", "Unsupported(\"no\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.display(), c.display);
    EXPECT_EQ(c.e.debug(), c.debug);
  }
}

}  // namespace
}  // namespace qxd
