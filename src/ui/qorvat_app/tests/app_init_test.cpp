// Application init: the fonts, the chrome layer around the orb, the widgets in
// the order their hit ids are handed out, the reserved blocks, the checkboxes
// that show the two device flags, and the host contract it checks.

#include <gtest/gtest.h>

#include <numeric>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "group_roster_testing.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/app/history/history_pages.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "text_testing.hpp"
#include "vimra/text/renderer.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Starts apps on a 64 by 48 viewport, the size the geometry expectations are worked out from. The
// log is cleared before and after each test, so a count of log lines covers that test alone.
class AppInit : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    ctx.viewport = host::Viewport::of(64, 48, 1.0f);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Returns an app whose init has already run. A test that must change something init reads, such
  // as the orb source or the wake-up handle, has to build the app itself and call init afterwards.
  std::unique_ptr<QorvatApp> started(std::shared_ptr<yelb::DeviceVault> vault = nullptr) {
    auto app = testing::make_test_app(testing::services_with_keys(clock, std::move(vault)));
    app->init(ctx);
    return app;
  }

  static std::vector<std::string> orb_lines() {
    // Lines may still be waiting to be written, so they are flushed before the log is read back.
    logging::flush_log();
    std::vector<std::string> out;
    for (auto& t : logging::read_log_texts()) {
      if (t.starts_with("ORB:")) out.push_back(t);
    }
    return out;
  }

  // Clock and context are fixture members, so they outlive the apps that the test bodies create.
  base::ManualClock clock;
  host::HostCtx ctx;
};

TEST_F(AppInit, OurPartyTowardASiblingIsTheSiblingPartyOfThisDevicesKey) {
  auto app = started();
  types::Contact sibling;
  sibling.sibling = true;
  const std::optional<types::Id32> ours = types::party_id(app->identity, true);
  ASSERT_TRUE(ours) << "every sibling conversation and send needs it";
  EXPECT_EQ(*ours, types::sibling_party_id(app->services->device_keys()->ed25519_public_key()));
  // Two separate routes to our party are compared, one from the app's identity and one from the
  // ceremony code; if they differed, the two sides of the sibling code would name this device
  // differently.
  EXPECT_EQ(ours, round_party_key(*app, sibling)) << "the conversation and the ceremony agree on our party";
}

TEST_F(AppInit, HitIdsFollowTheOrderOfCreation) {
  auto app = started();
  ASSERT_TRUE(app->chrome);
  // The four chrome buttons come first and take ids 1 to 4, while their kinds count from 0.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(app->chrome->buttons[i].hit_id, i + 1);
    EXPECT_EQ(app->chrome->buttons[i].kind, i);
  }
  EXPECT_EQ(app->pair_words_box->id, 5);
  EXPECT_EQ(app->attest_button->id, 6);
  EXPECT_EQ(app->search_box->id, 7);
  EXPECT_EQ(app->add_button->id, 8);
  EXPECT_EQ(app->compose_box->id, 9);
  // The compose box has 9 and this button 12, so ids 10 and 11 are taken between them. Creating a
  // widget earlier in init shifts every number from there on.
  EXPECT_EQ(app->dove_button->id, 12);

  // The first block right after the dove button, each span after the one before.
  host::HitId next = 13;
  for (std::size_t i = 0; i < kFirstSpanSizes.size(); ++i) {
    EXPECT_EQ(app->hit_spans[i], next) << i;
    next = static_cast<host::HitId>(next + kFirstSpanSizes[i]);
  }
  // The sizes in the first block add up to 657, so the next free id is 670.
  EXPECT_EQ(next, 13 + 657);
  EXPECT_EQ(app->chrome_theme_dropdown->id, next);
  ASSERT_EQ(app->chrome_theme_dropdown->rows().size(), 2u);
  // The dropdown takes 670 for itself and 671 and 672 for its two rows; the slider then takes 673,
  // and the second block starts at 674.
  EXPECT_EQ(app->chrome_theme_dropdown->rows()[1].hit_id, next + 2);
  EXPECT_EQ(app->zoom_slider->id, next + 3);
  next = static_cast<host::HitId>(next + 4);
  for (std::size_t i = 0; i < kSecondSpanSizes.size(); ++i) {
    EXPECT_EQ(app->hit_spans[kFirstSpanSizes.size() + i], next) << i;
    next = static_cast<host::HitId>(next + kSecondSpanSizes[i]);
  }
  // The second block starts at 674 and adds up to 159, which puts this button at 833 and the
  // calibrate button at 843, directly before the checkboxes.
  EXPECT_EQ(app->blank_button_2->id, 674 + 159);
  EXPECT_EQ(app->calibrate_button->id, 674 + 159 + 10);
  EXPECT_EQ(app->settings_checkboxes.front()->id, 844);
  EXPECT_EQ(app->settings_checkboxes.back()->id, 855);
  EXPECT_EQ(app->idea_note_box->id, 856);
  EXPECT_EQ(app->calibration_box->id, 860);
  EXPECT_EQ(app->note_box->id, 861);
  // The profile rows come next, then the Launch screen's drawn controls.
  ASSERT_FALSE(app->profile_rows.empty());
  EXPECT_EQ(app->profile_rows.front().box.id, 862);
  // Counts the ids used from 862 on: one for each row's box, one more for a label box and one for
  // a share pill where the row has them. With a single row that has only its box, made is 2, so
  // the rows end at 863 and the next control gets 864.
  std::size_t made = 1;  // the custom-field box
  for (const ProfileRow& row : app->profile_rows) made += 1 + (row.label_box ? 1 : 0) + (row.share_pill ? 1 : 0);
  const auto after_rows = static_cast<host::HitId>(861 + made);
  EXPECT_EQ(app->thats_me_hit, after_rows + 1);
  EXPECT_EQ(app->not_me_hit, after_rows + 2);
  // Nothing is handed out after this control; a widget added at the end of init must change this
  // expectation.
  EXPECT_EQ(app->hit_ids.last(), after_rows + 2);
  // The Launch screen's other drawn controls are single-id spans of the first block.
  EXPECT_EQ(app->reinstate_retry_hit, app->hit_spans[3]);
  // The indexes 2, 3 and 5 are positions in kFirstSpanSizes, so an entry inserted ahead of them
  // would give these controls another span.
  EXPECT_EQ(app->copy_words_hit, app->hit_spans[2]);
  EXPECT_EQ(app->start_fresh_hit, app->hit_spans[5]);
}

TEST_F(AppInit, LabelsAndColours) {
  // Has to stand before started(), because the labels, one of them with a number in it, are made
  // during init.
  testing::BaseScope decimal(10);
  auto app = started();
  EXPECT_EQ(app->attest_button->label, "Attest");
  EXPECT_EQ(app->add_button->label, "+");
  EXPECT_EQ(app->link_button->label, "\U0001F517\uFE0F");
  EXPECT_EQ(app->dove_button->label, "\U0001F54A\uFE0F");
  EXPECT_EQ(app->wave_button->label, "\u260E Wave");
  EXPECT_EQ(app->back_to_contact_button->label, "\u2039 Contact");
  EXPECT_EQ(app->calibrate_button->label, "Calibrate");
  EXPECT_EQ(app->wave_reply_button->label, "");
  EXPECT_EQ(app->chrome_theme_dropdown->options(), (std::vector<std::string>{"Dark chrome", "Light chrome"}));
  EXPECT_EQ(app->chrome_theme_dropdown->selected(), 0u);
  EXPECT_EQ(app->zoom_slider->value, 0.5f);
  EXPECT_EQ(app->settings_checkbox(SettingsCheck::custodian)->label, "Be a custodian for others");
  EXPECT_EQ(app->settings_checkbox(SettingsCheck::hard_logs)->label,
            "Hard logs \u2014 this device, 24h (write every line to disk)");
  EXPECT_EQ(app->unattended_checkbox()->label, "Auto-attest on reboot (unattended)");
  EXPECT_FALSE(app->voice_processing_checkbox);
  // Start values of the rows the stored settings later overwrite.
  EXPECT_FALSE(app->settings_checkbox(SettingsCheck::custodian)->ticked);
  // Ticked and unticked start values are both checked, so a blanket default for all boxes would
  // fail.
  EXPECT_TRUE(app->settings_checkbox(SettingsCheck::chime_message)->ticked);
  EXPECT_FALSE(app->settings_checkbox(SettingsCheck::presence)->ticked);
  EXPECT_TRUE(app->settings_checkbox(SettingsCheck::hold_recordings)->ticked);

  // Dimmed faces keep 35 % of each shown channel; the palette's own are as they are.
  EXPECT_EQ(app->blank_button_1->custom_colour, 0xFFC0FFA6u);
  EXPECT_EQ(app->link_button->custom_colour, 0xFF4CFF01u);
  EXPECT_EQ(app->dove_button->custom_colour, 0xFFA6C0F8u);
  // Both buttons must share one hover and pressed colour; the link button below has no hover
  // colour at all.
  for (auto* b : {&app->add_button, &app->blank_button_1}) {
    EXPECT_EQ((*b)->hover_colour, 0xFFD8D9A6u);
    EXPECT_EQ((*b)->pressed_colour, 0xFFD8D9A6u);
  }
  EXPECT_FALSE(app->link_button->hover_colour);
  EXPECT_EQ(theme::dim_colour(theme::kSoftButton), 0xFFF1F2E0u);
  // Colours hold the complement of what is shown. A stored channel of 00 is shown as 255; 35 % of
  // that is 89, and 255 - 89 = 166, which is A6.
  EXPECT_EQ(theme::dim_colour(0x80000000u), 0x80A6A6A6u);  // alpha kept
}

TEST_F(AppInit, TheTwoDeviceFlagsShowInTheirCheckboxes) {
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  // With neither flag stored the boxes differ, because the flags have opposite senses: a missing
  // opt-out means start-up loading is on, a missing reboot flag means unattended attestation is
  // off.
  auto absent = started(h.vault);
  EXPECT_TRUE(absent->settings_checkbox(SettingsCheck::load_on_startup)->ticked);
  EXPECT_FALSE(absent->unattended_checkbox()->ticked);

  // The opt-out is stored with an empty value and still unticks its box, so its presence counts
  // and not its content. The second app shares the vault but starts after both writes, since init
  // is what reads the flags.
  ASSERT_TRUE(h.vault->put_device(services::kBackgroundOptout, base::Bytes{}));
  ASSERT_TRUE(h.vault->put_device(services::kUnattendedReboot, base::Bytes{1}));
  auto present = started(h.vault);
  EXPECT_FALSE(present->settings_checkbox(SettingsCheck::load_on_startup)->ticked);
  EXPECT_TRUE(present->unattended_checkbox()->ticked);
}

TEST_F(AppInit, TheChromeLayerAroundTheOrb) {
  auto app = started();
  const host::ChromeLayer& layer = *app->chrome;
  EXPECT_EQ(layer.width, 64.0f);
  // Twice the product of the sides over their sum: 6144 / 112, about 54.86.
  EXPECT_FLOAT_EQ(layer.harmonic, 2.0f * 64 * 48 / (64 + 48));
  ASSERT_EQ(layer.planes.size(), 2u);
  for (const auto& p : layer.planes) {
    // One coverage value per pixel, 3072 in each plane, and the hit mask below has the same size.
    EXPECT_EQ(p.coverage.size(), 64u * 48u);
    EXPECT_TRUE(p.dirty);
  }
  EXPECT_EQ(layer.composition, (std::vector<host::CompositionEntry>{{0, 1}, {0, 0}, {2, 0}}));
  EXPECT_FALSE(layer.byte_planes[0]);
  EXPECT_EQ(layer.mask.ids().size(), 64u * 48u);
  EXPECT_EQ(layer.title, "Qorvat");
  ASSERT_TRUE(layer.accent);
  EXPECT_EQ(layer.accent->colour, 0xFF1FBFBFu);
  EXPECT_FALSE(layer.accent->lit);
  ASSERT_TRUE(layer.backdrop);
  ASSERT_TRUE(app->orb_image);
  // The decoded picture is also kept in app->orb_image, so it is still at hand after a contact's
  // picture has replaced the backdrop.
  EXPECT_EQ(layer.backdrop->pixels, app->orb_image->pixels);
  EXPECT_EQ(layer.backdrop->width, app->orb_image->width);
  EXPECT_TRUE(orb_lines().empty());
}

TEST_F(AppInit, TheProfileRowsFollowTheViewport) {
  vimra::text::TextRenderer renderer;  // the host hands the text system to init and to the viewport hook
  ctx.text = &renderer;
  // The text pointer is set before this call because init uses it to measure the profile rows.
  auto app = started();
  ASSERT_FALSE(app->profile_rows.empty());
  const vimra::widgets::TextBox& box = app->profile_rows.front().box;
  EXPECT_EQ(app->profile_rows.front().label, "Preferred name");
  const float narrow = box.width;
  EXPECT_GT(narrow, 0.0f);
  ctx.viewport = host::Viewport::of(640, 480, 1.0f);
  app->on_viewport_changed(ctx);
  // The hook lays out the existing rows again rather than making new ones: the box widens with the
  // viewport while the row count stays equal to the field table.
  EXPECT_GT(app->profile_rows.front().box.width, narrow);
  EXPECT_EQ(app->profile_rows.size(), profile_field_table().size());  // made once
  EXPECT_EQ(app->chrome->width, 640.0f);
}

TEST_F(AppInit, AZeroViewportGivesEmptyPlanes) {
  ctx.viewport.width = 0;  // the record as it may reach init, not raised to 1
  ctx.viewport.height = 0;
  auto app = started();
  // The usual formula would divide 0 by 0 here and give a value that is not a number, so zero
  // sides need their own answer.
  EXPECT_EQ(app->chrome->harmonic, 0.0f);
  for (const auto& p : app->chrome->planes) EXPECT_TRUE(p.coverage.empty());
  EXPECT_TRUE(app->chrome->mask.ids().empty());
  // The mask is empty, so even the corner pixel has no entry to read and the lookup must report no
  // hit.
  EXPECT_EQ(app->chrome->hit_at(0, 0), host::kNoHit);
}

TEST_F(AppInit, ABrokenOrbIsLoggedOnceAndLeavesNoBackdrop) {
  // Built by hand instead of through started(), because the failing orb source must be in place
  // before init decodes the orb.
  auto app = testing::make_test_app(testing::services_with_keys(clock));
  app->orb_source = [] {
    return std::expected<OrbImage, VisualDecodeError>(
        std::unexpect, VisualDecodeError::parse("bad header"));
  };
  app->init(ctx);
  EXPECT_FALSE(app->chrome->backdrop);
  EXPECT_FALSE(app->orb_image);
  // Comparing with a list of one string checks the wording and also that the line is written only
  // once.
  EXPECT_EQ(orb_lines(), std::vector<std::string>{
                             "ORB: bundled qorvat-orb.qxd failed to decode (Parse(\"bad header\")) \u2014 orb falls "
                             "back to a plain disk; the asset is likely stale against the current qxd format"});
  // The rest of init went on.
  EXPECT_TRUE(app->calibration_box);
}

TEST_F(AppInit, TheSixteenFacesAreAddedInOrder) {
  vimra::text::TextRenderer renderer;
  // The renderer may already hold faces of its own, so the test measures the increase and not the
  // total.
  const std::size_t before = renderer.fonts().db().size();
  ctx.text = &renderer;
  auto app = started();
  EXPECT_EQ(renderer.fonts().db().size(), before + 16);
  const auto bold = renderer.fonts().db().query("Oxanium", 800);
  ASSERT_TRUE(bold);
  // Finding a face for the family does not prove its weight, so the weight is read from the face
  // itself.
  EXPECT_EQ(renderer.fonts().db().face(*bold)->info().weight, 800);
  EXPECT_TRUE(renderer.fonts().db().query("Noto Sans Runic", 400));
}

// The chat arm's question (does this party stand in the group?) is answered
// from the held rosters once init has run.
TEST_F(AppInit, TheStandingTestReadsTheHeldRosters) {
  auto app = started();
  ASSERT_TRUE(app->inbound.standing_member);
  const types::Id32 group = base::testing::filled(0x6C), founder = base::testing::filled(0x6D);
  app->molecules.push_back(testing::standing_roster(group, founder, {}));
  // Group and party must both match: the next two checks keep one of them right and change the
  // other.
  EXPECT_TRUE(app->inbound.standing_member(*app, group, founder));
  EXPECT_FALSE(app->inbound.standing_member(*app, group, base::testing::filled(0x6E)));
  EXPECT_FALSE(app->inbound.standing_member(*app, base::testing::filled(0x6F), founder));
}

// Once init has run, the drain hands a sibling's opened chain sync to the
// apply code, which checks its sender first.
TEST_F(AppInit, TheDrainTakesAChainSyncIntoTheApplyCode) {
  auto app = started();
  ASSERT_TRUE(app->worker_channels);
  // Goes through the real channel, as a worker's result would. No contact of this new app has
  // these ids, so the apply code turns the sync away; its log line proves that the call arrived,
  // and friendships stays empty.
  ASSERT_TRUE(app->worker_channels->chain_sync.tx.send(
      sync::ChainSyncResult{base::testing::filled(0x21), base::testing::filled(0x22), types::FriendshipChains{}}));
  // Drops what init wrote, so the count below covers the drain alone.
  logging::clear_log();
  (void)check_status_updates(*app);
  EXPECT_EQ(testing::log_lines_starting("CHAIN-SYNC: opened frame's sender lost fold trust mid-flight").size(), 1u);
  EXPECT_TRUE(app->friendships.empty());
}

// The same for an opened history page: the merge finds its target first.
TEST_F(AppInit, TheDrainTakesAHistoryPageIntoTheMerge) {
  auto app = started();
  ASSERT_TRUE(app->worker_channels);
  const types::Id32 token = base::testing::filled(0x31), rid = base::testing::filled(0x32);
  // No conversation matches these ids, so the page is dropped. The 33333333 in the expected line
  // is the start of the third id, filled with 0x33.
  ASSERT_TRUE(app->worker_channels->history_pages.tx.send(
      sync::HistoryPageResult{token, rid, base::testing::filled(0x33), sync::HistoryPage{}}));
  logging::clear_log();
  (void)check_status_updates(*app);
  EXPECT_EQ(testing::log_lines_starting("HISTORY: opened page from 33333333 DROPPED").size(), 1u);
}

TEST_F(AppInit, InitWithoutTheWakeUpHandleStops) {
  // This style runs the test binary again for the death check instead of going on in a plain fork,
  // which is unreliable once a process has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto app = testing::make_test_app(testing::services_with_keys(clock));
  app->event_proxy.reset();
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(app->init(ctx), "event_proxy must be set before init \\(host contract\\)");
}

}  // namespace
}  // namespace qorvat::ui
