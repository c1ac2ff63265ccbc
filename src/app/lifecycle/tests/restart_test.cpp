// The restart into a new binary: the same arguments after the program name,
// the drafts on disk and the log flushed before the replacement, one failure
// line for a path that cannot run, and once for real.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "program_runner.hpp"
#include "qorvat/conversation/drafts.hpp"
#include "qorvat/app/lifecycle/restart.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

struct Replacement {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> log_then;  // the log file as the replacement found it
  std::size_t drafts_then = 0;
};

class Restart : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->program_args = {"--background", "two words", ""};
    app->process_replacer = [this](const std::string& path, const std::vector<std::string>& args) {
      auto drafts = conversation::load_drafts(*h.vault);
      replacements.push_back({path, args, logging::read_log_texts(), drafts ? drafts->size() : 0});
      return std::string("Exec format error");
    };
  }
  static std::vector<std::string> update_lines() { return testing::log_lines_starting("UPDATE:"); }

  std::vector<Replacement> replacements;
};

TEST_F(Restart, TheNewImageGetsTheArgumentsAfterTheProgramNameAndTheOldOneRunsOnAfterAFailure) {
  app->reexec_path = "/opt/qorvat/new";
  restart_step(*app);
  ASSERT_EQ(replacements.size(), 1u);
  EXPECT_EQ(replacements[0].path, "/opt/qorvat/new");
  EXPECT_EQ(replacements[0].args, (std::vector<std::string>{"--background", "two words", ""}));
  // The log was on disk before the replacement; no drafts were written.
  EXPECT_EQ(replacements[0].log_then.back(), "UPDATE: re-exec into the new binary");
  EXPECT_EQ(replacements[0].drafts_then, 0u);
  EXPECT_EQ(update_lines(), (std::vector<std::string>{
                                "UPDATE: re-exec into the new binary",
                                "UPDATE: re-exec failed: Exec format error \u2014 keep running the old image"}));
  EXPECT_FALSE(app->reexec_path);
  restart_step(*app);
  EXPECT_EQ(replacements.size(), 1u) << "the path is not tried again";
}

TEST_F(Restart, ADraftTypedJustBeforeIsOnDiskBeforeTheReplacement) {
  open_conversation_of(kFriend);
  tick();
  drain_worker();
  tick();
  ASSERT_TRUE(app->drafts_loaded);
  app->compose_box->insert_str("typed just before", renderer);
  app->reexec_path = "/opt/qorvat/new";
  restart_step(*app);
  ASSERT_EQ(replacements.size(), 1u);
  EXPECT_EQ(replacements[0].drafts_then, 1u);
}

TEST_F(Restart, AnAppliedUpdateRestartsInTheSameTick) {
  ASSERT_TRUE(update_channel_sender(*app).send(network::updates::Applied{"/opt/qorvat/updated"}));
  tick();
  ASSERT_EQ(replacements.size(), 1u);
  EXPECT_EQ(replacements[0].path, "/opt/qorvat/updated");
  EXPECT_EQ(app->update_status, "Updated \u221a restarting\u2026") << "seen only because the restart failed";
}

TEST_F(Restart, AMissingBinaryIsLoggedOnceAndTheApplicationStaysUsable) {
  app->process_replacer = nullptr;  // the system's replacement
  app->reexec_path = (root() / "no-such-binary").string();
  tick();
  tick();
  const auto lines = update_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "UPDATE: re-exec failed: No such file or directory \u2014 keep running the old image");
  EXPECT_FALSE(app->reexec_path);
}

TEST(ReplaceProcessImage, APathOrArgumentWithANulByteIsRefusedBeforeAnyExec) {
  EXPECT_EQ(replace_process_image(std::string("/bin/tr\0ue", 10), {}), "the path contains a NUL byte");
  EXPECT_EQ(replace_process_image("/bin/true", {std::string("a\0b", 3)}), "an argument contains a NUL byte");
}

class RestartForReal : public testing::ProgramSandbox {};

TEST_F(RestartForReal, AHelperProgramRestartsItselfWithItsArguments) {
  const std::filesystem::path helper =
      std::filesystem::canonical(qorvat::testing::restart_helper_program());
  running_ = testing::spawn_program(helper, {"--background", "two words"}, root() / "capture");
  ASSERT_EQ(running_.wait(), 0) << running_.out() << running_.err();
  EXPECT_EQ(running_.out(), helper.string() + "\n--background\ntwo words\n");
}

}  // namespace
}  // namespace qorvat::ui
