#include "layering.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

namespace layering {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string trim(std::string s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string without_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      out.push_back(trim(cell));
      cell.clear();
    } else {
      cell.push_back(line[i]);
    }
  }
  return out;
}

// The texts between pairs of backticks.
std::vector<std::string> quoted(const std::string& cell) {
  std::vector<std::string> out;
  for (auto open = cell.find('`'); open != std::string::npos;) {
    const auto close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    if (close > open + 1) out.push_back(without_slash(cell.substr(open + 1, close - open - 1)));
    open = cell.find('`', close + 1);
  }
  return out;
}

bool is_source(const fs::path& p) {
  const auto ext = p.extension().string();
  return ext == ".cpp" || ext == ".hpp" || ext == ".c" || ext == ".h";
}

// cmake/pch holds the precompiled headers, a build cache of what the code already includes.
bool skipped_dir(const std::string& rel) {
  return rel == "cmake/pch" || rel == "build" || rel.starts_with("build/") || rel.starts_with("build-") || rel == ".git" ||
         rel.starts_with(".git/") || rel.find("node_modules") != std::string::npos;
}

// Every C++ file under `root`, as paths relative to it with "/" separators.
std::vector<std::string> sources(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      if (skipped_dir(rel)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && is_source(it->path())) out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The row a file belongs to: the longest folder that holds it. The program's
// public headers (src/include/qorvat/X/...) belong to the folder src/X/....
std::string owner(const Table& table, std::string path) {
  if (path.starts_with("src/include/qorvat/")) path = "src/" + path.substr(std::string("src/include/qorvat/").size());
  std::string best;
  for (const auto& [folder, row] : table) {
    if (under(path, folder) && folder.size() > best.size()) best = folder;
  }
  return best;
}

// Header name (as written in an include) to the file that provides it: the part
// after any "include/" folder of the tree.
std::map<std::string, std::string> header_index(const std::vector<std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& f : files) {
    for (std::size_t at = f.find("include/"); at != std::string::npos; at = f.find("include/", at + 1)) {
      if (at == 0 || f[at - 1] == '/') out.emplace(f.substr(at + 8), f);
    }
  }
  return out;
}

// The names of the quoted includes: `#include "NAME"`, spaces allowed around '#'.
std::vector<std::string> includes(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::string_view v = l;
    const auto skip_blanks = [&v] {
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    };
    skip_blanks();
    if (!v.starts_with('#')) continue;
    v.remove_prefix(1);
    skip_blanks();
    if (!v.starts_with("include")) continue;
    v.remove_prefix(7);
    skip_blanks();
    if (!v.starts_with('"')) continue;
    const auto close = v.find('"', 1);
    if (close != std::string_view::npos) out.emplace_back(v.substr(1, close - 1));
  }
  return out;
}

// The names inside the first "NAME(" ... ")" after `opening` in a CMake file.
std::vector<std::string> cmake_list(const std::string& text, const std::string& opening) {
  std::vector<std::string> out;
  const auto at = text.find(opening);
  if (at == std::string::npos) return out;
  const auto end = text.find(')', at);
  std::istringstream words(text.substr(at + opening.size(), end - at - opening.size()));
  for (std::string w; words >> w;) {
    if (!w.starts_with("$")) out.push_back(without_slash(w));
  }
  return out;
}

// What draws or takes input, and the program's start that wires it: the only
// folders of the program that may include from src/ui/.
bool screens(const std::string& folder) {
  return folder == "src/ui" || under(folder, "src/ui") || folder == "src/startup" || under(folder, "src/startup");
}

// The program's tests beside the code they test: a tests/ folder of the program outside its
// own libraries, compiled into the program's one test binary with the harness of src/tests/.
bool program_test(const std::string& file, const std::vector<std::string>& own_libraries) {
  if (!file.starts_with("src/") || file.find("/tests/") == std::string::npos) return false;
  return std::none_of(own_libraries.begin(), own_libraries.end(),
                      [&](const std::string& lib) { return under(file, lib); });
}

}  // namespace

Table read_table(const std::string& readme, std::vector<std::string>& errors) {
  Table table;
  std::istringstream in(readme);
  bool in_layout = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) {
      if (in_layout && !table.empty()) break;
      in_layout = line == "## Layout";
      continue;
    }
    if (!in_layout || !line.starts_with("| `")) continue;
    const auto row_cells = cells(line);
    const auto names = row_cells.empty() ? std::vector<std::string>{} : quoted(row_cells[0]);
    if (row_cells.size() < 3 || names.size() != 1) {
      errors.push_back("layout row does not read: " + line);
      continue;
    }
    Row row{names[0], {}, false};
    const std::string& allowed = row_cells[2];
    if (allowed == "everything") {
      row.any = true;
    } else if (allowed != "\xE2\x80\x94") {
      const auto list = quoted(allowed);
      if (list.empty()) errors.push_back("layout row lists nothing it may include: " + line);
      row.may_include.insert(list.begin(), list.end());
    }
    if (!table.emplace(row.folder, row).second) errors.push_back("layout row twice: " + row.folder);
  }
  if (table.empty()) errors.push_back("README has no layout table");
  return table;
}

std::vector<std::string> violations(const fs::path& root) {
  std::vector<std::string> out;
  const Table table = read_table(read_file(root / "README.md"), out);

  for (const auto& [folder, row] : table) {
    if (!fs::is_directory(root / folder)) out.push_back("layout row for a missing folder: " + folder);
    for (const auto& dep : row.may_include) {
      if (!table.contains(dep)) out.push_back(folder + " may include " + dep + ", which has no row");
    }
  }

  std::vector<std::string> own_libraries;
  for (const auto& dir : cmake_list(read_file(root / "src/CMakeLists.txt"), "set(app_own_libraries")) {
    own_libraries.push_back("src/" + dir);
  }

  const auto files = sources(root);
  const auto headers = header_index(files);
  for (const auto& file : files) {
    if (file.starts_with("src/") && file.find('/', 4) == std::string::npos) {
      out.push_back(file + ": a file at the top of src/ (it belongs in a folder)");
      continue;
    }
    const std::string from =
        program_test(file, own_libraries) && table.contains("src/tests") ? "src/tests" : owner(table, file);
    if (from.empty()) {
      out.push_back(file + ": in no folder of the layout table");
      continue;
    }
    const Row& row = table.at(from);
    const bool root_library = !from.starts_with("src") && !row.any;
    const fs::path dir = fs::path(file).parent_path();
    for (const auto& inc : includes(read_file(root / file))) {
      if (root_library && inc.starts_with("qorvat/")) {
        out.push_back(file + ": the root library " + from + " includes the program's " + inc);
        continue;
      }
      if (row.any || fs::exists(root / dir / inc)) continue;
      const auto found = headers.find(inc);
      if (found == headers.end()) continue;  // not ours (a system or generated header)
      const std::string to = owner(table, found->second);
      if (to.empty() || to == from) continue;
      if (under(to + "/x", "src/ui") && from.starts_with("src/") && !screens(from)) {
        out.push_back(file + ": " + from + " includes " + inc + " of " + to + ", but only screens include from src/ui");
        continue;
      }
      if (row.may_include.contains(to)) continue;
      out.push_back(file + ": " + from + " includes " + inc + " of " + to + ", which its row does not allow");
    }
  }

  // A header of the program is included by a path that names its folder.
  for (const auto& [name, file] : headers) {
    if (!file.starts_with("src/")) continue;
    const std::string folder = owner(table, file);
    if (folder.empty()) continue;
    const std::string wanted = "qorvat/" + folder.substr(4) + "/";
    if (!name.starts_with(wanted)) {
      out.push_back(file + ": included as " + name + ", a path that does not name its folder (" + wanted + "...)");
    }
  }

  // The build adds libraries in this order; each must come after what it may include.
  std::vector<std::string> order;
  for (const auto& lib : cmake_list(read_file(root / "CMakeLists.txt"), "foreach(lib")) order.push_back(lib);
  for (const auto& lib : own_libraries) order.push_back(lib);
  if (order.empty()) out.push_back("no library order found in the CMake files");
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string row_i = table.contains(order[i]) ? order[i] : owner(table, order[i] + "/x");
    if (row_i.empty()) continue;  // a folder that does not exist yet joins the build later
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const std::string row_j = table.contains(order[j]) ? order[j] : owner(table, order[j] + "/x");
      if (row_j != row_i && table.at(row_i).may_include.contains(row_j)) {
        out.push_back("build order: " + order[i] + " comes before " + order[j] + ", which it may include");
      }
    }
  }
  return out;
}

}  // namespace layering
