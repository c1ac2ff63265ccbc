// A new user's half-typed message, through the program's own start-up over a
// vault on real block files in the sandbox: typed with a link and a reply in
// one conversation, another opened, back again, quit, started again.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "vimra/host/chrome_event.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

class NewUserDrafts : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    yelb::DeviceIdBytes id;
    id.fill(0x7B);
    yelb::set_cached_device_id(id);
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = vimra::host::Viewport::of(800, 600, 1.0f);
    ctx.text = &renderer;
  }
  void TearDown() override {
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The program starts over the device vault, and the user's identity is bound to it.
  void start() {
    auto vault = yelb::open_device_vault();
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->set_identity(filled(0x40)));
    auto services = testing::services_with_keys(clock, vault);
    services->cache_store_for_identity(vault, filled(0x61));
    services->set_current_identity(filled(0x61));
    app = testing::make_test_app(std::move(services));
    app->session_file.open = [] { return std::optional<SessionRoots>(); };
    app->init(ctx);
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x61)));
    app->storage = vault;
    for (std::uint8_t k : {0xB1, 0xB2}) {
      types::Contact c;
      c.id = filled(static_cast<std::uint8_t>(k - 0x10));
      c.identity_key = filled(k);
      c.chain_woven = true;
      app->contacts.push_back(c);
    }
    app->screen = Screen::ready();
    ASSERT_TRUE(base::testing::eventually([&] {
      app->tick(ctx);
      return app->drafts_loaded;
    }));
  }
  void quit() {
    EXPECT_FALSE(app->on_close()) << "the window quits";
    app.reset();
  }

  // What the user does: a press on the contact's row, then typing into the box.
  void open(std::size_t contact) {
    ASSERT_TRUE(open_contact_conversation(*app, contact));
    app->tick(ctx);
  }
  void type(std::string_view text) {
    app->set_focus(app->compose_box->hit_id());
    app->on_chrome_event(vimra::host::chrome_event::TextCommit{std::string(text)}, ctx);
    app->tick(ctx);
  }
  void expect_half_thought(std::string_view when) {
    EXPECT_EQ(app->compose_box->text(), "half a thought example.org/idea") << when;
    ASSERT_EQ(app->compose_box->spans.size(), 1u) << when;
    const vimra::widgets::StyledSpan& link = app->compose_box->spans[0];
    EXPECT_EQ(link.replaced, "https://example.org/idea") << when;
    EXPECT_EQ(link.start, 15u) << when;
    EXPECT_EQ(link.end, 31u) << when;
    EXPECT_EQ(app->compose_refs.reply_to, 4242u) << when;
  }

  base::ManualClock clock;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
  vimra::text::TextRenderer renderer;
  std::unique_ptr<QorvatApp> app;
};

TEST_F(NewUserDrafts, AHalfThoughtWithALinkAndAReplyComesBackAfterSwitchingAndARestart) {
  start();
  open(0);
  type("half a thought https://example.org/idea");
  compose_link_button(*app, &renderer);
  app->compose_refs.reply_to = 4242;  // the reply action on one of the friend's rows
  app->tick(ctx);

  open(1);
  EXPECT_EQ(app->compose_box->text(), "");
  EXPECT_FALSE(app->compose_refs.reply_to);
  open(0);
  expect_half_thought("back in the conversation");
  EXPECT_TRUE(app->attention.claimed) << "opening claimed the focus";

  quit();
  start();
  open(0);
  expect_half_thought("after a restart");
}

}  // namespace
}  // namespace qorvat::ui
