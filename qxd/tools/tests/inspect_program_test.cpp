// qorvat-inspect run as a program: its exit codes, what it writes where, the
// colour switch, standard input, refused files and the hex limits it reads
// from its environment.

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/child_process.hpp"
#include "base/testing/sandbox.hpp"
#include "qxd/builder.hpp"

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

class InspectProgram : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    const char* program = std::getenv("QORVAT_INSPECT");
    ASSERT_NE(program, nullptr) << "QORVAT_INSPECT names the program under test";
    program_ = program;
  }

  // Runs the program with `args`, standard input from `input` (empty: /dev/null)
  // and `extra_env` ("NAME=value") added to an environment without QXD_HEX_*.
  Ran run(const std::vector<std::string>& args, const std::filesystem::path& input = {},
          const std::vector<std::string>& extra_env = {}) {
    const base::testing::ChildRun r =
        base::testing::run_child(program_, args, root(), {input, {"QXD_HEX_"}, extra_env});
    return Ran{r.status, r.out, r.err};
  }

  std::filesystem::path write_file(const std::string& name, const base::Bytes& bytes) {
    const std::filesystem::path p = root() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // A document whose one section holds a 100-byte hash value.
  std::filesystem::path hundred_byte_document() {
    base::Bytes value(100);
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i);
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section_fields("blob", {{"data", qxd::QxdType::bytes(qxd::Kind::hs, value)}});
    return write_file("hundred.qxd", b.build().value());
  }

  std::filesystem::path small_document() {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section_fields("log", {{"msg", qxd::QxdType::d("hello")}});
    return write_file("small.qxd", b.build().value());
  }

  std::string program_;
};

TEST_F(InspectProgram, ExitCodesAndWhereTheTextGoes) {
  const std::string good = small_document();
  const std::string missing = (root() / "missing.qxd").string();
  const std::string junk = write_file("junk.bin", base::Bytes{'n', 'o', 'p', 'e', '!'});

  const Ran none = run({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: qorvat-inspect"), std::string::npos);
  EXPECT_EQ(run({"--colour=sometimes", good}).status, 2);

  const Ran help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("QXD_HEX_HEAD"), std::string::npos);
  EXPECT_NE(help.out.find("QXD_HEX_TAIL"), std::string::npos);

  const Ran ok = run({good});
  EXPECT_EQ(ok.status, 0);
  EXPECT_TRUE(ok.out.starts_with("RÅ\n< Quire Exchange Document\n")) << ok.out;
  EXPECT_NE(ok.out.find("  Verification: PASS\n"), std::string::npos);
  EXPECT_EQ(ok.err, "");

  const Ran mixed = run({good, missing, junk});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err, "qorvat-inspect: " + missing + ": No such file or directory\n" + "qorvat-inspect: " + junk +
                           ": Invalid QXD magic number\n");
  EXPECT_TRUE(mixed.out.starts_with("==> " + good + " <==\nRÅ\n")) << mixed.out;

  const Ran two = run({good, good});
  EXPECT_EQ(two.status, 0);
  EXPECT_NE(two.out.find("\n==> " + good + " <==\nRÅ\n"), std::string::npos) << two.out;
}

TEST_F(InspectProgram, ColourOnlyWhenAsked) {
  const std::string good = small_document();
  for (const char* flag : {"--colour=never", "--colour=auto"}) {
    const Ran r = run({flag, good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << flag;
    EXPECT_NE(r.out.find("PASS"), std::string::npos);
  }
  const Ran always = run({"--colour=always", good});
  EXPECT_NE(always.out.find("\x1b[38;2;0;200;0mPASS\x1b[0m"), std::string::npos) << always.out;
}

TEST_F(InspectProgram, StandardInput) {
  const Ran r = run({"-"}, small_document());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("RÅ\n")) << r.out << r.err;
}

TEST_F(InspectProgram, OnlyRegularFilesAreRead) {
  const std::filesystem::path fifo = root() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No writer ever opens the pipe: a program that waited for one would never end.
  const Ran pipe = run({fifo.string()});
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.err, "qorvat-inspect: " + fifo.string() + ": not a regular file\n");

  const Ran dir = run({root().string()});
  EXPECT_EQ(dir.status, 1);
  EXPECT_NE(dir.err.find(": is a directory"), std::string::npos);

  // A sparse file past the cap is refused before anything is read.
  const std::filesystem::path big = root() / "big.qxd";
  std::ofstream(big).close();
  std::filesystem::resize_file(big, (std::uint64_t{1} << 30) + 1);
  const Ran large = run({big.string()});
  EXPECT_EQ(large.status, 1);
  EXPECT_EQ(large.err, "qorvat-inspect: " + big.string() + ": file too large to inspect\n");
}

TEST_F(InspectProgram, HexLimitsFromTheEnvironment) {
  const std::string doc = hundred_byte_document();
  struct Case {
    std::vector<std::string> env;
    std::string omitted;
  };
  const Case cases[] = {
      {{}, "... 36 bytes omitted ..."},
      {{"QXD_HEX_HEAD=0"}, "... 68 bytes omitted ..."},
      {{"QXD_HEX_TAIL= 8 "}, "... 60 bytes omitted ..."},
      {{"QXD_HEX_TAIL=+8"}, "... 60 bytes omitted ..."},
      {{"QXD_HEX_TAIL=-1"}, "... 36 bytes omitted ..."},
      {{"QXD_HEX_TAIL=8x"}, "... 36 bytes omitted ..."},
      {{"QXD_HEX_TAIL="}, "... 36 bytes omitted ..."},
      {{"QXD_HEX_TAIL=100000000000000000000"}, "... 36 bytes omitted ..."},
      {{"QXD_HEX_HEAD=60", "QXD_HEX_TAIL=40"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.empty() ? "defaults" : c.env.front());
    const Ran r = run({"--colour=never", doc}, {}, c.env);
    EXPECT_EQ(r.status, 0);
    if (c.omitted.empty()) {
      EXPECT_EQ(r.out.find("omitted"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("\n          " + c.omitted + "\n"), std::string::npos) << r.out;
    }
  }
  // With no head the head part is one empty row.
  const Ran no_head = run({"--colour=never", doc}, {}, {"QXD_HEX_HEAD=0"});
  EXPECT_NE(no_head.out.find("hs3⦉99⦊⦉G^0*\n          \n          ... 68 bytes omitted ...\n"), std::string::npos)
      << no_head.out;
}

}  // namespace
