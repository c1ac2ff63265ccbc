#pragma once
// The layering check: the README's layout table names every folder, what it
// holds and which folders it may include; the check reads every include line of
// the tree and reports each one the table does not allow.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layering {

// One row of the table: a folder ("base", "src/storage") and the folders its
// files may include. `any` rows (benchmarks, fuzz harnesses) may include all.
struct Row {
  std::string folder;
  std::set<std::string> may_include;
  bool any = false;
};

using Table = std::map<std::string, Row>;

// The rows of the first Markdown table under the heading "## Layout" whose first
// cell is a folder in backticks. The third cell lists folders in backticks,
// "everything", or "—" for nothing. Problems (a row that does not read) go to `errors`.
Table read_table(const std::string& readme, std::vector<std::string>& errors);

// Every violation in the tree at `root`, one readable line each:
// - a C++ file in no row's folder;
// - a root library (a folder outside src/ whose row is not `any`) that includes "qorvat/...";
// - an include of a header owned by another folder that the row does not allow;
// - a file at the top of src/ (the program's code lives in folders);
// - a row naming a folder that does not exist, or allowing one that has no row;
// - a library in the build's order (the root CMakeLists.txt's library list, then
//   src/CMakeLists.txt's) before one it may include.
// A tests/ folder of the program outside its own libraries (src/CMakeLists.txt's list) holds
// the program's tests: its files are read as src/tests/'s.
std::vector<std::string> violations(const std::filesystem::path& root);

}  // namespace layering
