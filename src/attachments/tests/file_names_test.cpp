/*
 * Checks how a file's extension is cut from its name and how that extension, whatever its case,
 * selects a language label.
 */
#include "qorvat/attachments/file_names.hpp"

#include <gtest/gtest.h>

namespace qorvat::attachments {
namespace {

TEST(FileNames, ExtensionIsAfterTheLastDotLowerCased) {
  EXPECT_EQ(file_extension("shot.NEF"), "nef");
  EXPECT_EQ(file_extension("a.tar.GZ"), "gz");
  EXPECT_EQ(file_extension("Makefile"), std::nullopt);
  // A name ending in a dot counts as having no extension, not an empty one.
  EXPECT_EQ(file_extension("trailing."), std::nullopt);
  // A leading dot is treated like any other, so a hidden file's whole name is its extension.
  EXPECT_EQ(file_extension(".bashrc"), "bashrc");
  EXPECT_EQ(file_extension("x.\xC3\x89"), "\xC3\x89");  // only ASCII letters change
}

TEST(FileNames, LanguagesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"x.rs", "Rust"},       {"A.H", "C"},          {"v.mm", "Objective-C"}, {"i.cjs", "JavaScript"},
      {"t.tsx", "TypeScript"}, {"c.jsx", "JSX"},      {"m.hpp", "C++"},        {"b.kts", "Kotlin"},
      {"s.zsh", "Shell"},     {"p.cs", "C#"},        {"rules.mk", "Make"},    {"i.htm", "HTML"},
      {"c.yml", "YAML"},      {"f.wgsl", "Shader"},  {"Lists.CMake", "CMake"}, {"build.gradle", "Gradle"},
      {"a.swift", "Swift"},   {"d.toml", "TOML"},    {"q.sql", "SQL"},        {"z.zig", "Zig"},
  };
  for (const auto& [name, language] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(code_language_for_name(name), std::string_view(language));
  }
  // Only the last extension counts, so a.rs.bak is not Rust; an unlisted one such as c++ gives
  // nothing rather than a guess.
  for (const char* name : {"notes.txt", "README", "x.", "a.rs.bak", "x.c++"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(code_language_for_name(name), std::nullopt);
  }
}

}  // namespace
}  // namespace qorvat::attachments
