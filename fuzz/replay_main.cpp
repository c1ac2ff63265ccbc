// The test form of a harness: every file of its committed corpus, then every seed
// its writers make now, through LLVMFuzzerTestOneInput. `--write-seeds DIR` writes
// the seeds as corpus files instead (how the committed corpus is made); files named
// as arguments are run alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/testing/sandbox.hpp"
#include "harness.hpp"

namespace {

namespace fs = std::filesystem;

base::Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const base::Bytes& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

class Replay : public base::testing::SandboxTest {};

// One test, so that what a harness keeps for the whole process (its scratch
// folder) lives in one sandbox.
TEST_F(Replay, CommittedCorpusThenFreshSeeds) {
  const fs::path dir = QORVAT_FUZZ_CORPUS;
  std::vector<fs::path> files;
  if (fs::is_directory(dir)) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    run(read_file(f));
  }
  const auto seeds = fuzz::seeds();
  ASSERT_FALSE(seeds.empty());
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.name);
    run(s.bytes);
  }
  std::printf("replayed %zu corpus file(s) of %s and %zu fresh seed(s)\n", files.size(), dir.filename().c_str(),
              seeds.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-seeds") {
    const fs::path dir = argv[2];
    fs::create_directories(dir);
    for (const auto& s : fuzz::seeds()) {
      std::ofstream out(dir / s.name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
    }
    return 0;
  }
  // Files named on the command line are run as they are (to look at a finding).
  if (argc >= 2 && !std::string_view(argv[1]).starts_with("--")) {
    for (int i = 1; i < argc; ++i) run(read_file(argv[i]));
    std::printf("ran %d input(s)\n", argc - 1);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
