// Shows the application in a named state in a real window and saves the
// screen as a PNG once that state's frame is on it: `qorvat_shots STATE OUT`.
// States: "launch" (the Launch screen as the program opens on it, the caret
// in its handle field), "launch-chord" (the same with "["
// and "]" held), "launch-mint" (a free handle typed and pressed once),
// "launch-taken" (a handle that has a fleet), "launch-revoked" (this device
// revoked), "launch-pairing" (a new device's pairing words), "ready-empty"
// (the Ready screen of a fake identity without friends), "ready-list" (the
// same with a dozen friends and groups, some unread, one without a name, a
// handle typed with "New atom" on), "ready-avatar" (the list with our
// picked avatar, a friend's avatar and two bind attempts' notice), "ready-two-friends" (two friends without
// a name beside a named one), "ready-message-arriving" (a friend's message
// landing through the network event drain while Ready is shown),
// "settings-about", "settings-updates", "settings-security",
// "settings-security-armed" (Wipe pressed once) and "settings-language" (the
// Settings screen of a new device on those pages), "settings-you" (a signed-in
// device's You page; "you-page" with a picture picked as its avatar), "settings-notifications", "settings-diagnostics",
// "settings-log-viewer" (the Diagnostics page with the viewer open on this
// run's own log; "settings-log-record" with one of its records opened), "settings-ideas" and "settings-vault" (with a statistics
// record and one bin's rows), "settings-fleet-one" and "settings-fleet-three" (its
// Fleet page alone and with two sibling devices, one armed for revoking),
// "fleet-revoke-confirm" (Revoke tapped twice there: the Launch screen's prompt),
// "fleet-page" (three siblings at their tiers, one secured, one making keys,
// one offline, and a retired device with its Release), "fleet-departure" (a
// sibling asking to leave, its approval words half typed into the prompt),
// "add-device" (the add-device screen with a nearby device), "add-device-bound"
// (a listed device bound, waiting for it to finish by itself) and
// "fleet-device-added" (the same device's add finished and the fleet's fold
// that lists it answered: the Fleet page),
// "contact-panel-about" and "contact-panel-manage-armed" (a friend without a
// name on the About tab, and on Manage with Boot armed) and "molecule-panel"
// (a one-member group's About tab), "conversation" (a friend's conversation
// with rows both ways, the newest dismissed), "conversation-active" (the
// newest row open), "conversation-keypad" (base twelve, typing),
// "conversation-link-sheet" (a link waiting for consent), "conversation-marked"
// (an older row marked, with its chips), "conversation-molecule" (a group of
// three), "settings-base-dozenal",
// "settings-base-verse" (the digits table tapped, scrolled to the verse),
// "settings-base-hex" and "settings-base-arabic" (a signed-in device's Base
// page in each base, opened a while ago), "settings-wave" (the Wave page of a
// device that has measured nothing, playing on its built-in output) and "settings-wave-summary" (the same
// after a wave, with two profiles and a measurement, scrolled to its end); "call-ringing",
// "call-dialling", "call-in-wave" and "call-beam" (a call with the friend in
// each phase, the beam with pictures), "conversation-call-aside" (a wave set
// aside) and "conversation-media" (previews, waveforms, a recording strip,
// transfers; "conversation-media-top" the same scrolled to its top),
// "conversation-keeping" (a call just hung up whose recording is still being kept),
// "conversation-bridge" (a sibling's conversation as a terminal: a command
// sent and acknowledged with its first output, a second one held in the box,
// and Stop pressed three times, which releases the prompt);
// "conversation-attachments" (a photograph and a text file dropped on a friend's
// conversation), "viewer-picture" (the photograph opened in the viewer; also
// "conversation-viewer" with its information off, "conversation-viewer-info"
// and "conversation-viewer-image-only") and "reader-text" (the text file opened
// in the reader), over a vault in memory;
// "lang-CODE-STATE" presses the language CODE's row on the Language page first
// and then shows STATE ("ready" is "ready-list", "settings-fleet" is
// "settings-fleet-three", "settings-base" is "settings-base-dozenal"):
// "lang-es-ready", "lang-es-settings-fleet", "lang-fr-settings-fleet",
// "lang-de-ready", "lang-pl-ready", "lang-tr-settings-fleet", "lang-hi-ready",
// "lang-hi-settings-fleet", "lang-ru-conversation", "lang-sw-conversation"
// and "lang-vi-settings-base". Run it on a virtual display (`make shots`); the
// application uses the test doubles: no vault, no network.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "../support/app_doubles.hpp"
#include "../fixtures/group_roster_testing.hpp"
#include "attachment_shots.hpp"
#include "media_shots.hpp"
#include "avatar_shots.hpp"
#include "ready_shots.hpp"
#include "base/clock.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/startup/build_info.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/host/app.hpp"
#include "vimra/sdl_shell.hpp"
#include "yelb/request.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/pair.hpp"

namespace {

// The names the language shots give two friends, drawn right to left inside translated lines.
constexpr const char* kArabicName = "مريم";
constexpr const char* kHebrewName = "שלום";

using qorvat::ui::QorvatApp;

// A group's held roster in which the first member founded the group and
// vouched for the others, renamed to `title` when one is given.
qorvat::groups::MoleculeRoster shot_roster(const qorvat::types::Id32& gid, const std::vector<qorvat::types::Id32>& members,
                                           std::string title = {}) {
  auto roster = qorvat::testing::standing_roster(gid, members.front(), std::span(members).subspan(1));
  if (!title.empty()) {
    roster.records.offer_title(qorvat::groups::TitleRecord{.t_party = members.front(), .t_title = std::move(title), .t_osc = 3});
  }
  return roster;
}

// Applies the state once init has built the window's widgets, and shoots the
// screen after the next frame that shows it.
class ShotHandler final : public vimra::ShellHandler {
 public:
  ShotHandler(vimra::host::Host& host, QorvatApp& app, std::string state, std::string out)
      : host_(host), app_(app), state_(std::move(state)), out_(std::move(out)) {}

  void handle_event(vimra::ActiveLoop& loop, const vimra::ShellEvent& event) override {
    host_.handle_event(loop, event);
    if (done_ || !app_.chrome) return;
    if (!applied_) {
      apply();
      applied_ = true;
      painted_at_apply_ = host_.frame_stats().painted_frames;
      redraw();
      return;
    }
    if ((scroll_to_end_ || (scroll_target_ && target_y_)) && host_.frame_stats().painted_frames > painted_at_apply_) {
      // The state's subject was drawn below the fold: scroll it into view and wait for that frame.
      app_.settings_scroll_b = scroll_to_end_ ? app_.settings_scroll_b_max
                                              : std::clamp(*target_y_ - 220.0f, 0.0f, app_.settings_scroll_b_max);
      scroll_target_.reset();
      scroll_to_end_ = false;
      painted_at_apply_ = host_.frame_stats().painted_frames;
      if (auto* text = host_.make_ctx().text) text->set_run_observer({});
      redraw();
      return;
    }
    if (settled_) {
      // What the state waits for comes from another thread (the decrypt worker):
      // keep drawing until it holds, then shoot the frames drawn after it.
      const bool held = settled_();
      if (!held && host_.frame_stats().painted_frames <= painted_at_apply_ + kSettleFrames) {
        redraw();
        return;
      }
      if (!held) {
        std::cerr << "qorvat_shots: \"" << state_ << "\" did not settle\n";
        unsettled_ = true;
      }
      settled_ = {};
      painted_at_apply_ = host_.frame_stats().painted_frames;
      redraw();
      return;
    }
    if (host_.frame_stats().painted_frames <= painted_at_apply_ + 1) {
      // The window's first focus events may take the keyboard focus away.
      if (state_ == "conversation-keypad" && app_.compose_box && app_.focus != app_.compose_box->id) {
        app_.set_focus(app_.compose_box->id);
      }
      redraw();
      return;
    }
    done_ = true;
    const std::string command = "xwd -root -silent | convert xwd:- png:'" + out_ + "'";
    status_ = std::system(command.c_str());
    loop.exit();
  }

  // 3: nothing was shot; 4: the state never showed what it waits for.
  int status() const { return !done_ ? 3 : unsettled_ ? 4 : status_; }

 private:
  void redraw() {
    app_.needs_redraw = true;
    if (auto* w = host_.surfaces().empty() ? nullptr : host_.surfaces()[host_.home()].window.get())
      w->request_redraw();
  }

  // "lang-CODE-STATE": CODE's row pressed on the Language page, as a pointer
  // would, and STATE left to show.
  void choose_language() {
    const std::size_t dash = state_.find('-', 5);
    if (!state_.starts_with("lang-") || dash == std::string::npos) return;
    const std::uint8_t language = qorvat::text::lang_index_from_code(std::string_view(state_).substr(5, dash - 5));
    state_ = state_.substr(dash + 1);
    if (state_ == "ready") state_ = "ready-list";
    if (state_ == "settings-fleet") state_ = "settings-fleet-three";
    if (state_ == "settings-base") state_ = "settings-base-dozenal";
    const auto& rows = qorvat::ui::kLanguageRows;
    const auto row = std::ranges::find(rows, language, &qorvat::ui::LanguageRow::language);
    if (row == rows.end()) return;
    language_shot_ = true;
    app_.screen = qorvat::ui::Screen::settings(static_cast<std::uint8_t>(qorvat::ui::SettingsPage::language));
    host_.dispatch_click(static_cast<vimra::host::HitId>(app_.blocks.settings_page_hit_base + (row - rows.begin())));
  }

  void apply() {
    using qorvat::ui::LaunchStatus;
    using qorvat::ui::Screen;
    choose_language();
    app_.screen = Screen::launch(LaunchStatus::Idle);
    const vimra::host::HostCtx ctx = host_.make_ctx();
    const auto type = [&](std::string_view text) {
      if (app_.pair_words_box && ctx.text != nullptr) app_.pair_words_box->insert_str(text, *ctx.text);
    };
    if (state_ == "launch-chord") {
      const auto now = app_.clock().monotonic_now();
      app_.chord_keys = {now, std::nullopt, now, std::nullopt};
    } else if (state_ == "launch-mint") {
      type("alice");
      app_.screen = Screen::launch(LaunchStatus::ConfirmMint);
    } else if (state_ == "launch-taken") {
      type("alice");
      app_.screen = Screen::launch(LaunchStatus::KnownHandle);
    } else if (state_ == "launch-revoked") {
      app_.screen = Screen::launch(LaunchStatus::Revoked);
    } else if (state_ == "launch-pairing") {
      std::array<std::uint8_t, 32> value{}, material{};
      value.fill(0x2A);
      material.fill(0x17);
      app_.handle_claimed = true;
      app_.pending_handle = "alice";
      app_.pairing_words = zemk::pair_words(value, material);
      app_.join_status = qorvat::text::ui_text(qorvat::text::ui_key<307>()).to_string();
    } else if (state_ == "ready-two-friends") {
      ready(false);
      qorvat::shots::add_unnamed_friends(app_);
    } else if (state_ == "ready-message-arriving") {
      ready(false);
      network_side_ = qorvat::shots::send_message_from_friend(app_);
      if (network_side_) settled_ = [this] { return qorvat::shots::message_landed(app_); };
    } else if (state_ == "ready-avatar") {
      ready(true);
      if (!qorvat::shots::pick_shot_avatar(app_)) std::cerr << "qorvat_shots: no avatar picture\n";
      qorvat::shots::friend_avatar_and_bind_attempts(app_);
    } else if (state_.starts_with("ready")) {
      ready(state_ == "ready-list");
    } else if (state_ == "settings-about") {
      app_.screen = Screen::settings(14);
    } else if (state_ == "settings-language") {
      app_.screen = Screen::settings(11);
    } else if (state_ == "settings-notifications") {
      app_.screen = Screen::settings(5);
    } else if (state_ == "settings-diagnostics" || state_.starts_with("settings-log-")) {
      app_.screen = Screen::settings(7);
      if (state_.starts_with("settings-log-")) {
        app_.log_viewer_open = true;
        if (auto bytes = logging::read_log_file()) {
          logging::ParsedLog parsed = logging::parse_log_records(*bytes);
          for (logging::LogEntry& e : parsed.entries) app_.log_rows.push_back(std::move(e));
          app_.log_bytes_read = parsed.consumed;  // the viewer's poll goes on from there
        }
      }
      if (state_ == "settings-log-record" && !app_.log_rows.empty() && app_.log_record_lines) {
        const std::size_t index = app_.log_rows.size() / 2;
        app_.log_records = qorvat::ui::OpenedLogRecord{index, app_.log_record_lines(app_.log_rows[index])};
        app_.log_follow = false;
      }
    } else if (state_ == "settings-ideas") {
      app_.screen = Screen::settings(8);
    } else if (state_ == "settings-vault") {
      yelb::VaultStats stats;
      stats.gen = 118;
      stats.tract_len = 16384;
      stats.plow = 9000;
      stats.reap = 2500;
      stats.live = 1234;
      stats.live_total = 5000;
      qorvat::storage::VaultStatus status;
      status.stats = stats.to_bytes();
      status.flag = 0;
      app_.vault_status = status;
      app_.vault_bin_rows = {{"Amber Otter", 3'400'000, 120}, {"Climbing club", 812'000, 44}};
      app_.screen = Screen::settings(9);
    } else if (state_ == "settings-updates") {
      app_.screen = Screen::settings(6);
    } else if (state_.starts_with("settings-security")) {
      app_.screen = Screen::settings(2);
      if (state_ == "settings-security-armed") app_.wipe_armed.press(qorvat::ui::Tap{});
    } else if (state_ == "settings-you" || state_ == "you-page") {
      signed_in();
      app_.screen = Screen::settings(0);
      if (state_ == "you-page" && !qorvat::shots::pick_shot_avatar(app_)) std::cerr << "qorvat_shots: no avatar picture\n";
    } else if (state_.starts_with("settings-fleet") || state_ == "fleet-revoke-confirm") {
      signed_in();
      if (state_ != "settings-fleet-one") {
        for (std::uint8_t i = 0; i < 2; ++i) {
          qorvat::types::Contact& c = app_.contacts.emplace_back();
          c.id.fill(static_cast<std::uint8_t>(0x30 + i));
          c.identity_key = *qorvat::types::party_id(app_.identity, false);
          c.sibling = true;
          c.pubkey = c.id;
          c.online = i == 0;
          if (i == 0) c.ip = qorvat::network::SocketAddr::v4({192, 168, 1, 7}, 4000);
          c.same_lan = true;
        }
        if (state_ == "settings-fleet-three") app_.fleet_page.revoke_armed.press(*app_.contacts[1].pubkey);
      }
      app_.screen = Screen::settings(1);
      if (state_ == "fleet-revoke-confirm") {
        // Revoke tapped twice on the third row, as a pointer would.
        const auto revoke = static_cast<vimra::host::HitId>(app_.blocks.settings_page_hit_base +
                                                            qorvat::ui::kFleetRevokeSlot + 2);
        host_.dispatch_click(revoke);
        host_.dispatch_click(revoke);
      }
    } else if (state_ == "fleet-page" || state_ == "fleet-departure") {
      signed_in();
      for (std::uint8_t i = 0; i < 3; ++i) {
        qorvat::types::Contact& c = app_.contacts.emplace_back();
        c.id.fill(static_cast<std::uint8_t>(0x40 + i));
        c.identity_key = *qorvat::types::party_id(app_.identity, false);
        c.sibling = true;
        c.pubkey = c.id;
        c.online = i != 2;
        if (i == 0) c.ip = qorvat::network::SocketAddr::v4({192, 168, 1, 7}, 4000);
        c.same_lan = i == 0;
        c.clutch_state = i == 0 ? qorvat::types::ClutchState::Complete : qorvat::types::ClutchState::Pending;
        if (i == 1) {
          c.keygen_in_flight = true;
          c.keygen_handle = std::make_shared<qorvat::types::KeygenProgress>();
          c.keygen_handle->stage = 2;
        }
        app_.secure_links[*c.pubkey] = i == 0;
      }
      app_.retired_devices.push_back({});
      app_.retired_devices.back().fill(0x4F);
      app_.screen = Screen::settings(1);
      if (state_ == "fleet-departure") {
        const std::array<std::uint8_t, 32> leaving = *app_.contacts[1].pubkey;
        app_.pending_depart = qorvat::app::DepartRequest{{}, 1, leaving, 1, std::array<std::uint8_t, 32>{}};
        app_.departure_request = qorvat::app::DepartureRequest{leaving, 1};
        app_.departure_words_box.emplace(app_.hit_ids.next());
        app_.fleet_page.words_box_device = leaving;
        app_.departure_words_box->replace_text("KidWork");
        app_.set_focus(app_.departure_words_box->hit_id());
      }
      scroll_to_end_ = true;  // the prompt and the retired row sit below the fold
    } else if (state_ == "add-device") {
      signed_in();
      app_.screen = Screen::add_device();
      type("AbleBakerCharlie");
      qorvat::ui::NearbyDevice nearby;
      nearby.name = "Amber Otter";
      nearby.beacon_seen = true;
      app_.nearby_devices.push_back(nearby);
    } else if (state_ == "add-device-bound" || state_ == "fleet-device-added") {
      signed_in();
      app_.screen = Screen::add_device();
      // What the workers of an add started from a listed request answer; the
      // first tick's drains step applies them.
      app_.device_add_from_request = true;
      zemk::FleetDeviceEvent bound;
      bound.kind = zemk::FleetDeviceEvent::Kind::added;
      bound.device.fill(0x52);
      (void)app_.device_add_results.tx.send(bound);
      if (state_ == "fleet-device-added") {
        zemk::FleetDeviceEvent finished;
        finished.kind = zemk::FleetDeviceEvent::Kind::rewrapped;
        (void)app_.device_add_results.tx.send(finished);
        own_fleet_folded({bound.device});
      }
    } else if (state_.starts_with("contact-panel")) {
      signed_in();
      const auto own = *qorvat::types::party_id(app_.identity, false);
      qorvat::types::Contact c;
      c.id.fill(0x21);
      c.identity_key.fill(0x41);
      c.friendship_id = c.id;
      c.online = true;
      app_.conversations.push_back(qorvat::session::contact_conversation(c, own));
      app_.contacts.push_back(c);
      app_.open_conversation = app_.conversations.back().token;
      const std::uint8_t tab = state_ == "contact-panel-about" ? 0 : 2;
      if (tab == 2) app_.boot_armed.press(qorvat::ui::Tap{});
      app_.screen = Screen::contact_panel(tab);
      app_.panel_page = tab;
    } else if (state_ == "conversation-bridge") {
      bridge();
    } else if (state_.starts_with("conversation") || state_.starts_with("call-") ||
               qorvat::shots::attachment_state(state_)) {
      conversation();
    } else if (state_.starts_with("settings-base")) {
      base_page();
    } else if (state_.starts_with("settings-wave")) {
      wave_page();
    } else if (state_ == "molecule-panel") {
      signed_in();
      const auto own = *qorvat::types::party_id(app_.identity, false);
      qorvat::types::Id32 gid{};
      gid.fill(0x70);
      app_.molecules.push_back(shot_roster(gid, {own}, "Book club"));
      app_.conversations.push_back(
          qorvat::groups::new_group_conversation(gid, qorvat::groups::chain_ids_matching(app_.molecules.back().records)));
      app_.open_conversation = gid;
      if (app_.molecule_name_box) app_.molecule_name_box->replace_text("Book club");
      app_.screen = Screen::molecule_panel(0);
      app_.panel_page = 0;
    }
    // A translated line with a right-to-left name inside it.
    if (language_shot_) qorvat::ui::show_notice(app_, qorvat::text::ui_text(qorvat::text::ui_key<336>(kArabicName)).to_string());
  }

  void conversation() {
    signed_in();
    const auto own = *qorvat::types::party_id(app_.identity, false);
    const std::int64_t now = qxd::OrvenTime::now(app_.clock());
    if (state_ == "conversation-molecule") {
      qorvat::types::Id32 gid{};
      gid.fill(0x72);
      std::vector<qorvat::types::Id32> members = {own};
      for (std::uint8_t i = 0; i < 2; ++i) members.emplace_back().fill(static_cast<std::uint8_t>(0x50 + i));
      app_.molecules.push_back(shot_roster(gid, members, "Hiking"));
      app_.conversations.push_back(
          qorvat::groups::new_group_conversation(gid, qorvat::groups::chain_ids_matching(app_.molecules.back().records)));
      app_.open_conversation = gid;
      app_.screen = qorvat::ui::Screen::conversation();
      return;
    }
    qorvat::types::Contact c;
    c.published_name = "Ada";
    c.id.fill(0x21);
    c.identity_key.fill(0x41);
    c.chain_woven = true;
    c.online = true;
    c.ip = qorvat::network::SocketAddr::v4({192, 168, 1, 20}, 4383);
    auto conv = qorvat::session::contact_conversation(c, own);
    const std::array<std::pair<const char*, bool>, 6> lines = {{{"Hi! Are you coming on Saturday?", false},
                                                                {"Yes, I'll bring the map.", true},
                                                                {"Great. The trail notes: https://example.org/trail", false},
                                                                {"Perfect, see you at eight.", true},
                                                                {"Don't forget water!", false},
                                                                {"Packed already.", true}}};
    // The media state shows its rows alone, so that the pictures at the top fit too.
    // The attachment states keep two, above the files dropped.
    const std::size_t text_rows = state_.starts_with("conversation-media") ? 0
                                  : qorvat::shots::attachment_state(state_) ? 2
                                                                            : lines.size();
    for (std::size_t i = 0; i < text_rows; ++i) {
      qorvat::conversation::MessageRow& r = conv.rows.emplace_back();
      r.content = lines[i].first;
      r.is_outgoing = lines[i].second;
      r.timestamp = now - static_cast<std::int64_t>(lines.size() - i) * 60 * qxd::OrvenTime::ticks_per_second;
      r.delivered = i + 1 < lines.size();
      if (i == 2) r.links.push_back({"https://example.org/trail", 24, 25, 1});
    }
    if (state_.starts_with("conversation-media")) qorvat::shots::add_media_rows(app_, conv);
    if (state_ == "conversation-keeping") qorvat::shots::add_keeping_rows(app_, conv);
    if (state_.starts_with("call-") || state_ == "conversation-call-aside") qorvat::shots::start_call(app_, state_, c);
    const auto token = conv.token;
    const std::int64_t newest = conv.rows.back().timestamp;
    app_.conversations.push_back(std::move(conv));
    app_.contacts.push_back(c);
    app_.open_conversation = token;
    app_.screen = qorvat::ui::Screen::conversation();
    if (state_ == "conversation") app_.conversation_screen.dismissed_row = qorvat::ui::RowRef{token, newest, true};
    if (state_.starts_with("conversation-media")) app_.conversation_screen.dismissed_row = qorvat::ui::RowRef{token, newest, false};
    // Scrolled past the end: the frame clamps the view to the list's top.
    if (state_ == "conversation-media-top") app_.conversation_views.push_back({token, 1.0e6f, vimra::widgets::TextBox{}, std::nullopt});
    if (state_ == "conversation-marked") {
      const qorvat::conversation::MessageRow& third = app_.conversations.back().rows[2];
      app_.conversation_screen.marked_row = qorvat::ui::RowRef{token, third.timestamp, third.is_outgoing};
    }
    if (state_ == "conversation-link-sheet") app_.conversation_screen.pending_link = "https://example.org/trail";
    if (qorvat::shots::attachment_state(state_)) {
      vimra::host::HostCtx ctx = host_.make_ctx();
      qorvat::shots::drop_attachments(app_, ctx, std::filesystem::temp_directory_path());
      settled_ = [this] { return qorvat::shots::attachments_settled(app_, state_); };
    }
    if (state_ == "conversation-keypad") {
      qorvat::text::set_display_base(12);
      if (app_.compose_box) {
        app_.set_focus(app_.compose_box->id);
        const vimra::host::HostCtx ctx = host_.make_ctx();
        if (ctx.text != nullptr) app_.compose_box->insert_str("Back at \x11\x12", *ctx.text);
      }
    }
  }

  // The command bridge as its user drives it: a command typed and sent, the
  // sibling's acknowledgement and first output, a second command held in the
  // box, and Stop pressed three times.
  void bridge() {
    signed_in();
    qorvat::types::Contact c;
    c.published_name = "Workshop PC";
    c.id.fill(0x23);
    c.identity_key.fill(0x43);
    c.pubkey.emplace().fill(0x63);
    c.sibling = true;
    c.sibling_conversation_id.emplace().fill(0xE3);
    c.sibling_participant_count = 1;
    c.chain_woven = true;
    c.online = true;
    c.clutch_state = qorvat::types::ClutchState::Complete;
    c.ip = qorvat::network::SocketAddr::v4({192, 168, 1, 21}, 4383);
    app_.contacts.push_back(c);
    const std::size_t index = app_.contacts.size() - 1;
    qorvat::conversation::Conversation* conv = qorvat::ui::materialize_conversation(app_, index);
    if (conv == nullptr) return;
    app_.open_conversation = conv->token;
    app_.screen = qorvat::ui::Screen::conversation();
    const vimra::host::HostCtx ctx = host_.make_ctx();
    if (ctx.text == nullptr || !app_.compose_box) return;
    const auto type_and_send = [&](std::string_view line) {
      app_.compose_box->set_text(line, *ctx.text);
      return qorvat::ui::send_compose_text(app_);
    };
    if (!type_and_send("ping -c 100 example.org")) return;
    conv = qorvat::ui::conversation_for_contact(app_, index);
    qorvat::conversation::MessageRow& command = conv->rows.back();
    command.delivered = true;  // the sibling acknowledged it
    const std::int64_t t = command.timestamp;
    qorvat::conversation::MessageRow output;
    output.content = "PING example.org (93.184.215.14): 56 data bytes\n64 bytes from 93.184.215.14: icmp_seq=0 ttl=56";
    output.timestamp = t + qxd::OrvenTime::ticks_per_second;
    output.ref_kind = qorvat::conversation::kBridgeOutputRef;
    output.ref_ts = t;
    output.notified = true;
    qorvat::conversation::merge_message_row(*conv, std::move(output));
    (void)type_and_send("uptime");  // held: the ping still runs
    for (int press = 0; press < 3; ++press) {
      if (app_.dispatch_seams.bridge_stop_pressed) app_.dispatch_seams.bridge_stop_pressed(app_, index);
    }
    // The transcript as it reads, without the newest row's details open.
    conv = qorvat::ui::conversation_for_contact(app_, index);
    if (conv != nullptr && !conv->rows.empty()) {
      const qorvat::conversation::MessageRow& newest = conv->rows.back();
      app_.conversation_screen.dismissed_row = qorvat::ui::RowRef{conv->token, newest.timestamp, newest.is_outgoing};
    }
  }

  void base_page() {
    signed_in();
    const std::uint8_t base = state_ == "settings-base-hex" ? 16 : state_ == "settings-base-arabic" ? 10 : 12;
    qorvat::text::set_display_base(base);
    app_.dozenal_opened_at = qxd::OrvenTime::now(app_.clock()) - 93 * qxd::OrvenTime::ticks_per_second;
    app_.screen = qorvat::ui::Screen::settings(12);
    if (state_ != "settings-base-verse") return;
    app_.dozenal_answer_shown = true;
    scroll_to("\x13\x16");
  }

  // After the first frame, scrolls the page so that the run of `text` stands near its top.
  void scroll_to(std::string text) {
    scroll_target_ = std::move(text);
    if (auto* renderer = host_.make_ctx().text) {
      renderer->set_run_observer([this](const vimra::text::DrawnRun& run) {
        if (!target_y_ && scroll_target_ && run.text == *scroll_target_) target_y_ = run.y;
      });
    }
  }

  void wave_page() {
    signed_in();
    app_.screen = qorvat::ui::Screen::settings(10);
    // The output the audio session opened names the route, as it does on a device with a speaker.
    app_.services->audio_route().set("Built-in Audio Analog Stereo", std::nullopt);
    if (state_ != "settings-wave-summary") return;
    app_.earpiece_trim = -2;
    app_.services->audio_route().set("Earpiece", -4.5f);
    app_.mic_profile_rows = {{"Built-in microphone", 38.4f, 0.06f, 12}, {"USB headset", 51.0f, 0.02f, 3}};
    app_.services->voice_measure().finish(qorvat::wave::VoiceMeasureResult{38, 0.06f, 840});
    qorvat::wave::WaveSummary s;
    s.seconds = 754;
    s.rtt_floor_ms = 18;
    s.rtt_typical_ms = 26;
    s.rtt_worst_ms = 140;
    s.windows_lost = 12;
    s.windows_total = 3770;
    s.windows_recovered = 9;
    s.end_tier = 3;
    s.tier_climbs = 3;
    s.tier_drops = 1;
    s.far_worst_second_lost = 4;
    s.gain_start_tenths = 10;
    s.gain_end_tenths = 14;
    s.voice_level = 38;
    s.buffer_gaps = 2;
    s.frames_shed = 5;
    s.reaims = {{41, 10, 14}};
    app_.services->last_wave().set(s);
    scroll_to_end_ = true;
  }

  // The answer of the refresh of our own fleet that a finished add starts: the
  // service's fold lists this device and `added`, as the refresh reports it.
  void own_fleet_folded(std::vector<qorvat::types::Id32> added) {
    const ::zemk::DeviceSigner* keys = app_.services->device_keys();
    const std::optional<qorvat::types::Id32> proof = qorvat::app::identity_handle_proof(app_);
    if (keys == nullptr || !proof) return;
    if (!app_.fleet_refresh_tx) {
      auto [tx, rx] = base::channel<qorvat::app::sync::FleetTaskReport>();
      app_.fleet_refresh_tx.emplace(std::move(tx));
      app_.fleet_refresh_rx.emplace(std::move(rx));
    }
    qorvat::app::sync::ContactFleetRefreshed report;
    report.identity = *proof;
    report.members = {keys->ed25519_public_key()};
    report.members.insert(report.members.end(), added.begin(), added.end());
    report.tip = static_cast<std::int64_t>(report.members.size());
    report.genesis.fill(0x60);
    report.present = true;
    (void)app_.fleet_refresh_tx->send(std::move(report));
  }

  void signed_in() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x11);
    app_.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    app_.live_session.emplace();
  }

  void ready(bool listed) {
    app_.screen = qorvat::ui::Screen::ready();
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x11);
    app_.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    if (!listed) return;
    const auto own = *qorvat::types::party_id(app_.identity, false);
    std::array<const char*, 9> names = {"Ada", "Bruno", "", "Chiara", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hana"};
    // The language shots name two friends in right-to-left scripts.
    if (language_shot_) {
      names[6] = kArabicName;
      names[7] = kHebrewName;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      qorvat::types::Contact c;
      c.published_name = names[i];
      c.id.fill(static_cast<std::uint8_t>(0x20 + i));
      c.identity_key.fill(static_cast<std::uint8_t>(0x40 + i));
      c.online = i % 3 != 0;
      auto conv = qorvat::session::contact_conversation(c, own);
      conv.unread = i % 4 == 1 ? 2 : 0;
      conv.rows.emplace_back().timestamp = static_cast<std::int64_t>(100 * i);
      app_.conversations.push_back(std::move(conv));
      app_.contacts.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < 3; ++i) {
      qorvat::types::Id32 gid{};
      gid.fill(static_cast<std::uint8_t>(0x70 + i));
      std::vector<qorvat::types::Id32> members = {own, app_.contacts[i].identity_key};
      if (i == 2) members.push_back(app_.contacts[i + 1].identity_key);
      app_.molecules.push_back(shot_roster(gid, members, i == 1 ? "Climbing club" : ""));
      auto conv = qorvat::groups::new_group_conversation(gid, qorvat::groups::chain_ids_matching(app_.molecules.back().records));
      conv.rows.emplace_back().timestamp = static_cast<std::int64_t>(150 + 300 * i);
      app_.conversations.push_back(std::move(conv));
    }
    const vimra::host::HostCtx ctx = host_.make_ctx();
    // A handle typed with "New atom" on: every row stays listed beside the "+".
    app_.new_atom_mode = true;
    if (app_.search_box && ctx.text != nullptr) app_.search_box->insert_str("@someone", *ctx.text);
  }

  vimra::host::Host& host_;
  QorvatApp& app_;
  std::string state_, out_;
  bool language_shot_ = false;  // a "lang-" state whose language row was pressed
  bool applied_ = false, done_ = false;
  std::optional<std::string> scroll_target_;
  bool scroll_to_end_ = false;
  std::optional<float> target_y_;
  // A state whose subject arrives from another thread: shot once this holds,
  // or after kSettleFrames frames as a failure.
  static constexpr std::uint64_t kSettleFrames = 2000;
  std::function<bool()> settled_;
  bool unsettled_ = false;
  std::optional<qorvat::network::status::StatusSender> network_side_;
  std::uint64_t painted_at_apply_ = 0;
  int status_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qorvat_shots STATE OUT.png (launch, launch-chord, launch-mint, launch-taken, launch-revoked, "
                 "launch-pairing, ready-empty, ready-list, ready-two-friends, ready-message-arriving, settings-about, settings-updates, settings-security, "
                 "settings-security-armed, settings-language, settings-notifications, settings-diagnostics, "
                 "settings-log-viewer, settings-log-record, settings-ideas, settings-vault, settings-you, settings-fleet-one, settings-fleet-three, "
                 "fleet-revoke-confirm, fleet-page, fleet-departure, add-device, add-device-bound, fleet-device-added, contact-panel-about, contact-panel-manage-armed, molecule-panel, conversation, "
                 "conversation-active, conversation-keypad, conversation-link-sheet, conversation-marked, conversation-molecule, "
                 "settings-base-dozenal, settings-base-verse, settings-base-hex, settings-base-arabic, settings-wave, "
                 "settings-wave-summary, call-ringing, call-dialling, call-in-wave, call-beam, conversation-call-aside, "
                 "conversation-media, conversation-media-top, conversation-keeping, conversation-bridge, lang-es-ready, lang-es-settings-fleet, lang-fr-settings-fleet, "
                 "lang-de-ready, lang-pl-ready, lang-tr-settings-fleet, lang-hi-ready, lang-hi-settings-fleet, lang-ru-conversation, lang-sw-conversation, lang-vi-settings-base, conversation-attachments, viewer-picture, conversation-viewer, conversation-viewer-info, conversation-viewer-image-only, reader-text, ready-avatar, you-page)\n";
    return 2;
  }
  const std::string state = argv[1];
  const std::array<std::string_view, 73> states = {
      "settings-notifications", "settings-diagnostics", "settings-log-viewer", "settings-log-record", "settings-ideas", "settings-vault",
      "launch",           "launch-chord",         "launch-mint",       "launch-taken",
      "launch-revoked",   "launch-pairing",       "ready-empty",       "ready-list", "ready-two-friends", "ready-message-arriving",
      "settings-about",   "settings-updates",     "settings-security", "settings-security-armed",
      "settings-language", "settings-you",        "settings-fleet-one", "settings-fleet-three",
      "fleet-revoke-confirm", "fleet-page", "fleet-departure", "add-device",       "add-device-bound", "fleet-device-added", "contact-panel-about",  "contact-panel-manage-armed", "molecule-panel",
      "conversation",     "conversation-active",  "conversation-keypad", "conversation-link-sheet", "conversation-marked",
      "conversation-molecule", "settings-base-dozenal", "settings-base-verse", "settings-base-hex",
      "settings-base-arabic", "settings-wave", "settings-wave-summary", "call-ringing", "call-dialling", "call-in-wave", "call-beam",
      "conversation-call-aside", "conversation-media", "conversation-media-top", "conversation-keeping", "conversation-bridge", "lang-es-ready",
      "lang-es-settings-fleet", "lang-fr-settings-fleet", "lang-de-ready", "lang-pl-ready",
      "lang-tr-settings-fleet", "lang-hi-ready", "lang-hi-settings-fleet", "lang-ru-conversation",
      "lang-sw-conversation", "lang-vi-settings-base", "conversation-attachments", "viewer-picture", "conversation-viewer", "conversation-viewer-info",
      "conversation-viewer-image-only", "reader-text", "ready-avatar", "you-page"};
  if (std::find(states.begin(), states.end(), state) == states.end()) {
    std::cerr << "qorvat_shots: unknown state \"" << state << "\"\n";
    return 2;
  }
  auto loop = vimra::create_sdl_event_loop();
  if (!loop) {
    std::cerr << "qorvat_shots: no window: " << loop.error().text << "\n";
    return 1;
  }
  // The attachment states keep their files in a vault in memory; the others have none.
  qorvat::shots::AttachmentServices held;
  if (qorvat::shots::attachment_state(state)) {
    held = qorvat::shots::attachment_services(base::system_clock());
  } else {
    held.services = qorvat::testing::services_with_keys(base::system_clock());
  }
  auto app = qorvat::testing::make_test_app(held.services);
  app->set_event_proxy((*loop)->create_proxy());
  // The build's version, as the program's start gives it.
  const qorvat::startup::BuildInfo& build = qorvat::startup::build_info();
  app->build_version = {build.major, build.minor, build.patch};
  app->build_description = qorvat::startup::build_description();
  app->pending_geometry = vimra::host::GeometryRequest{320, 140, 1280, 800};
  int status = 3;
  {
    vimra::host::Host host(*app, base::system_clock(), [](vimra::ActiveLoop& l) { l.exit(); });
    ShotHandler shots(host, *app, state, argv[2]);
    const auto ran = (*loop)->run(shots);
    host.release_windows();
    if (!ran) std::cerr << "qorvat_shots: " << ran.error() << "\n";
    status = shots.status();
  }
  loop->reset();
  return status;
}
