#include "layering.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/sandbox.hpp"

namespace layering {
namespace {

namespace fs = std::filesystem;

// The real tree: every include line follows the README's table.
TEST(Layering, TheTreeFollowsTheReadmeTable) {
  const auto found = violations(QORVAT_SOURCE_DIR);
  for (const auto& v : found) ADD_FAILURE() << v;
  EXPECT_TRUE(found.empty());
}

TEST(LayeringTable, RowsReadTheirFolderAndWhatTheyMayInclude) {
  std::vector<std::string> errors;
  const auto table = read_table(
      "# X\n\n## Layout\n\n| folder | holds | may include |\n|---|---|---|\n"
      "| `base/` | helpers | \xE2\x80\x94 |\n"
      "| `src/storage/` | storage | `base`, `src/types` |\n"
      "| `bench/` | benchmarks | everything |\n"
      "| `broken/` | only two cells |\n\n## Next\n\n| `late/` | after | `base` |\n",
      errors);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_TRUE(table.at("base").may_include.empty());
  EXPECT_EQ(table.at("src/storage").may_include, (std::set<std::string>{"base", "src/types"}));
  EXPECT_TRUE(table.at("bench").any);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken"), std::string::npos);
}

class LayeringTree : public base::testing::SandboxTest {
 protected:
  void write(const std::string& rel, const std::string& text) {
    const fs::path p = root() / "tree" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // A small tree that follows its table: a root library "low", one "high" above
  // it, the program's folder src/app with its own library src/app/own, the
  // program's tests (one beside the flow it tests), and a benchmark folder.
  void write_clean_tree() {
    write("README.md",
          "## Layout\n\n| folder | holds | may include |\n|---|---|---|\n"
          "| `low/` | the bottom | \xE2\x80\x94 |\n"
          "| `high/` | above low | `low` |\n"
          "| `src/app/` | the program | `high`, `low`, `src/ui/screen` |\n"
          "| `src/ui/screen/` | a screen | `src/app` |\n"
          "| `src/tests/` | the program's tests | everything |\n"
          "| `bench/` | benchmarks | everything |\n");
    write("CMakeLists.txt", "foreach(lib low high)\n  add_subdirectory(${lib})\nendforeach()\n");
    write("src/CMakeLists.txt", "set(app_own_libraries app/own)\n");
    write("low/include/low/low.hpp", "#pragma once\n#include <vector>\n");
    write("low/src/low.cpp", "#include \"low/low.hpp\"\n#include \"local.hpp\"\n");
    write("low/src/local.hpp", "#pragma once\n");
    write("high/include/high/high.hpp", "#pragma once\n#include \"low/low.hpp\"\n");
    write("src/app/include/qorvat/app/app.hpp", "#pragma once\n#include \"high/high.hpp\"\n");
    write("src/app/src/app.cpp", "#include \"qorvat/app/app.hpp\"\n#include \"third/party.h\"\n");
    write("src/ui/screen/include/qorvat/ui/screen/screen.hpp", "#pragma once\n#include \"qorvat/app/app.hpp\"\n");
    write("src/app/flow/tests/flow_test.cpp", "#include \"qorvat/ui/screen/screen.hpp\"\n#include \"harness.hpp\"\n");
    write("src/tests/support/harness.hpp", "#pragma once\n#include \"qorvat/ui/screen/screen.hpp\"\n");
    write("bench/app_bench.cpp", "#include \"qorvat/app/app.hpp\"\n#include \"low/low.hpp\"\n");
  }

  std::vector<std::string> found() { return violations(root() / "tree"); }
};

TEST_F(LayeringTree, ACleanTreeHasNoViolations) {
  write_clean_tree();
  const auto v = found();
  EXPECT_TRUE(v.empty()) << v.front();
}

TEST_F(LayeringTree, EachBreakIsReported) {
  struct Case {
    const char* what;
    const char* file;
    const char* text;
    const char* expected;  // a piece of the one violation
  };
  const Case cases[] = {
      {"a root library includes the program", "high/src/up.cpp", "#include \"qorvat/app/app.hpp\"\n",
       "the root library high includes the program's qorvat/app/app.hpp"},
      {"an include pointing up", "low/src/up.cpp", "#include \"high/high.hpp\"\n",
       "low includes high/high.hpp of high, which its row does not allow"},
      {"a loose file at the program's top", "src/loose.cpp", "\n", "src/loose.cpp: a file at the top of src/"},
      {"a folder without a row", "other/thing.cpp", "\n", "other/thing.cpp: in no folder of the layout table"},
      {"a build order with the upper library first", "CMakeLists.txt", "foreach(lib high low)\nendforeach()\n",
       "build order: high comes before low"},
      {"a folder below the screens included from outside them", "src/app/src/up.cpp",
       "#include \"qorvat/ui/screen/screen.hpp\"\n", "but only screens include from src/ui"},
      {"an own library's test including the screens", "src/app/own/tests/own_test.cpp",
       "#include \"qorvat/ui/screen/screen.hpp\"\n", "but only screens include from src/ui"},
      {"a header whose include path does not name its folder", "src/app/include/qorvat/other/thing.hpp",
       "#pragma once\n", "included as qorvat/other/thing.hpp, a path that does not name its folder"},
      {"a row that allows a folder without a row", "README.md",
       "## Layout\n\n| `low/` | x | `nowhere` |\n| `high/` | x | `low` |\n| `src/app/` | x | `high`, `low` |\n"
       "| `src/ui/screen/` | x | `src/app` |\n| `src/tests/` | x | everything |\n| `bench/` | x | everything |\n",
       "low may include nowhere, which has no row"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root() / "tree");
    write_clean_tree();
    write(c.file, c.text);
    const auto v = found();
    ASSERT_EQ(v.size(), 1u) << c.what << (v.empty() ? "" : ": " + v.front());
    EXPECT_NE(v[0].find(c.expected), std::string::npos) << c.what << ": " << v[0];
  }
}

}  // namespace
}  // namespace layering
