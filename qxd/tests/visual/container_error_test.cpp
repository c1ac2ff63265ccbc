/*
 * Checks the texts of the container errors and the bounds rule of read_source_range. The error
 * types nest, from source through container to visual document, and each outer type shows the
 * inner text unchanged. The range tests then compare the error values themselves, not just their
 * texts.
 */
#include "qxd/container/errors.hpp"

#include <gtest/gtest.h>

#include "base/format.hpp"

namespace qxd {
namespace {

TEST(ContainerErrors, DisplayTexts) {
  struct Case {
    VisualDocumentError error;
    const char* text;
  };
  const Case cases[] = {
      {ContainerError(SourceError(SourceError::OutOfRange{5, 10, 8})), "read 10 bytes at 5 outside a 8-byte source"},
      {ContainerError(SourceError(SourceError::Io{"Input/output error"})), "io: Input/output error"},
      {ContainerError(ContainerError::Header{"not a QXD document"}), "header: not a QXD document"},
      {ContainerError(ContainerError::Parse{"bad body"}), "parse: bad body"},
      {ContainerError(ContainerError::EntryOutOfRange{"plane.a.b.c", 100, 7, 50}),
       "entry 'plane.a.b.c' claims 7 bytes at 100 but the source is 50 bytes"},
      {ContainerError(ContainerError::NoEntry{"visual"}), "no entry named 'visual'"},
      {ContainerError(ContainerError::GenerationMismatch{3, 4096}),
       "generation 3: the header at 4096 does not match the hash its successor recorded"},
      {VisualDocumentError::Missing{"plane"}, "missing 'plane'"},
      {VisualDocumentError::Missing{"visual"}, "missing 'visual'"},
      {VisualDocumentError::Message{"plane plane.a.b.c: black/white length 3/2 != channel count 3"},
       "plane plane.a.b.c: black/white length 3/2 != channel count 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.text);
    // The formatter must give the same text as display(); the brackets would reveal anything added
    // around it.
    EXPECT_EQ(base::format("[{}]", c.error), std::string("[") + c.text + "]");
  }
}

TEST(ContainerErrors, NestedErrorsAddNoPrefix) {
  SourceError source = SourceError::OutOfRange{5, 10, 8};
  // The wrapping relies on implicit conversion, so an inner error can be returned where an outer
  // one is expected.
  ContainerError container = source;
  EXPECT_EQ(container.display(), source.display());
  VisualDocumentError visual = container;
  EXPECT_EQ(visual.display(), source.display());
  EXPECT_EQ(std::get<ContainerError>(visual.value), container);
}

TEST(ReadSourceRange, CopiesRangesInsideTheSource) {
  base::Bytes src = {1, 2, 3, 4, 5};
  EXPECT_EQ(read_source_range(src, 1, 3), base::Bytes({2, 3, 4}));
  EXPECT_EQ(read_source_range(src, 0, 5), src);
  // An empty range that starts right at the end is allowed; one step further, at 6, it is refused
  // in the next test.
  auto at_end = read_source_range(src, 5, 0);
  ASSERT_TRUE(at_end);
  EXPECT_TRUE(at_end->empty());
}

TEST(ReadSourceRange, RefusesRangesOutside) {
  base::Bytes src = {1, 2, 3, 4, 5};
  struct Case {
    std::uint64_t offset, len;
  };
  // {5, 1} starts at the end and {3, 3} stops at 6, one past it. In the last two pairs offset plus
  // length wraps round to 1, which a plain comparison with 5 would accept.
  const Case cases[] = {{5, 1}, {6, 0}, {0, 6}, {3, 3}, {UINT64_MAX, 2}, {2, UINT64_MAX}};
  for (const Case& c : cases) {
    auto r = read_source_range(src, c.offset, c.len);
    ASSERT_FALSE(r) << c.offset << "+" << c.len;
    // The error carries the offset and length as asked for, not clamped, along with the source's
    // size.
    EXPECT_EQ(r.error(), SourceError(SourceError::OutOfRange{c.offset, c.len, 5}));
  }
  EXPECT_EQ(read_source_range(src, UINT64_MAX, 2).error().display(),
            "read 2 bytes at 18446744073709551615 outside a 5-byte source");
}

}  // namespace
}  // namespace qxd
