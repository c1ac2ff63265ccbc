/*
 * Works out a file's language from its name alone: the extension is cut off and put in lower case,
 * then looked up in a fixed table. The content is not looked at, and an unknown or absent
 * extension gives nullopt.
 */
#include "qorvat/attachments/file_names.hpp"

#include <utility>

namespace qorvat::attachments {

namespace {

// Keys have to be lower case and without the dot, since they are compared exactly with what
// file_extension returns.
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"c", "C"},          {"h", "C"},          {"m", "Objective-C"}, {"mm", "Objective-C"},
    {"rs", "Rust"},      {"py", "Python"},    {"js", "JavaScript"}, {"mjs", "JavaScript"},
    {"cjs", "JavaScript"}, {"ts", "TypeScript"}, {"tsx", "TypeScript"}, {"jsx", "JSX"},
    {"cc", "C++"},       {"hh", "C++"},       {"cpp", "C++"},       {"cxx", "C++"},
    {"hpp", "C++"},      {"kt", "Kotlin"},    {"kts", "Kotlin"},    {"go", "Go"},
    {"rb", "Ruby"},      {"sh", "Shell"},     {"zsh", "Shell"},     {"bash", "Shell"},
    {"cs", "C#"},        {"mk", "Make"},      {"php", "PHP"},       {"htm", "HTML"},
    {"html", "HTML"},    {"css", "CSS"},      {"yml", "YAML"},      {"yaml", "YAML"},
    {"xml", "XML"},      {"sql", "SQL"},      {"lua", "Lua"},       {"zig", "Zig"},
    {"java", "Java"},    {"json", "JSON"},    {"toml", "TOML"},     {"glsl", "Shader"},
    {"wgsl", "Shader"},  {"hlsl", "Shader"},  {"swift", "Swift"},   {"cmake", "CMake"},
    {"gradle", "Gradle"},
};

}  // namespace

// archive.tar.gz gives gz and .bashrc gives bashrc; a name with no dot, or ending in one, has no
// extension.
std::optional<std::string> file_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    // ASCII letters only, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::optional<std::string_view> code_language_for_name(std::string_view name) {
  const auto ext = file_extension(name);
  if (!ext) return std::nullopt;
  for (const auto& [e, language] : kLanguages) {
    if (e == *ext) return language;
  }
  return std::nullopt;
}

}  // namespace qorvat::attachments
