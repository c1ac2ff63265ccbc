// The application's start hook: fonts, the chrome layer around the orb, every
// long-lived widget with its hit id, the reserved id blocks, the device keys.

#include <string>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/molecules/molecule_seams.hpp"
#include "qorvat/app/network_events/early_duties.hpp"
#include "qorvat/app/conversations/conversation_seams.hpp"
#include "qorvat/app/eras/era_seams.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/ceremony/ceremony_seams.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/devices/fleet_device_ops.hpp"
#include "qorvat/ui/qorvat_app/compose/bridge.hpp"
#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/driver/page_slots.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/app/launch/clean_device.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/program_starters.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/ui/qorvat_app/peers/search_field.hpp"
#include "qorvat/app/peers/phonebook_tasks.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/lifecycle/session_restore.hpp"
#include "qorvat/app/history/history_push.hpp"
#include "qorvat/app/reach/contact_pings.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/app/chain_sync/chain_reset.hpp"
#include "qorvat/app/fleet/focus_claim.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/app/reach/network_tick.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/ui/qorvat_app/status/avatar_jobs.hpp"
#include "qorvat/app/fleet/post_bind_sync.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "base/encoding.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/app/attachments/blob_presence.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/status/attachment_jobs.hpp"
#include "qorvat/ui/qorvat_app/status/viewer_decode.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/ui/qorvat_app/viewer_files.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "service_client/built_service_config.hpp"
#include "service_client/curl_transport.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace widgets = vimra::widgets;
using text::ui_key;
using text::ui_text;

std::string label(const text::UiTextKey& key) { return ui_text(key).to_string(); }

// Without a text renderer on the host context this does nothing, so the start goes on without the
// embedded faces.
void add_fonts(vimra::host::HostCtx& ctx) {
  if (ctx.text == nullptr) return;
  for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) ctx.text->add_face(face.bytes);
}

// An installed orb_source is asked first; otherwise the bundled asset is decoded. A failure is
// logged and becomes nullopt rather than stopping the start, and build_chrome copes with the
// missing image.
std::optional<OrbImage> decode_orb(QorvatApp& app) {
  auto orb = app.orb_source ? app.orb_source() : decode_orb_asset(orb_asset());
  if (orb) return std::move(*orb);
  logging::log_record(logging::Level::info,
                      "ORB: bundled qorvat-orb.qxd failed to decode ({}) \u2014 orb falls back to a plain disk; the "
                      "asset is likely stale against the current qxd format",
                      {logging::LogValue::of_text(orb.error().debug())});
  return std::nullopt;
}

// Sets up the chrome layer and stores the orb image with it. The four chrome ids are drawn before
// the layer exists because its constructor takes them, and as init calls this ahead of the widget
// builders, they are the first ids init draws.
void build_chrome(QorvatApp& app, const vimra::host::HostCtx& ctx, std::optional<OrbImage> orb) {
  std::array<vimra::host::HitId, 4> ids{};
  for (vimra::host::HitId& id : ids) id = app.hit_ids.next();
  vimra::host::ChromeLayer& layer = app.chrome.emplace(ctx.viewport, 2, ids);
  // These indices pick planes inside the layer: set_focus marks plane a dirty when a text field is
  // involved, on_window_focus marks plane b when the window gains or loses focus. The composition
  // below refers to both, so they are set before it.
  app.app_plane_a = 0;
  app.app_plane_b = 1;
  layer.composition = {{0, app.app_plane_b}, {0, app.app_plane_a}, {2, 0}};
  layer.title = "Qorvat";
  layer.accent = vimra::host::ChromeAccent{theme::kOfflineAccent, false};
  if (orb) {
    // The backdrop has to read the pixels and the size before the next line moves the image into
    // app.orb_image, since a moved-from image can't be relied on to hold them.
    layer.backdrop = vimra::host::ChromeBackdrop{orb->pixels, orb->width, orb->height};
    app.orb_image = std::move(*orb);
  } else {
    // Empties any image kept earlier, so that orb_image agrees with a layer that was given no
    // backdrop here.
    app.orb_image.reset();
  }
}

// Builds the button in place with a newly drawn id. The returned reference points into the
// optional slot, which lets callers chain a colour onto it, and it dies as soon as the slot is
// reset or emplaced again.
widgets::Button& make_button(QorvatApp& app, std::optional<widgets::Button>& slot, std::string text) {
  return slot.emplace(app.hit_ids.next(), std::move(text));
}

// Creates the widgets that need nothing but an id, a text or a colour. It has to run before
// relabel_widgets and place_widgets, which init calls later on the finished set.
void make_first_widgets(QorvatApp& app) {
  app.pair_words_box.emplace(app.hit_ids.next());
  make_button(app, app.attest_button, label(ui_key<11>()));
  app.search_box.emplace(app.hit_ids.next());
  make_button(app, app.add_button, "+");
  app.compose_box.emplace(app.hit_ids.next());
  make_button(app, app.blank_button_1, {}).set_custom_colour(theme::dim_colour(theme::kLive));
  make_button(app, app.link_button, "\U0001F517\uFE0F").set_custom_colour(theme::kLive);
  make_button(app, app.dove_button, "\U0001F54A\uFE0F").set_custom_colour(theme::dim_colour(theme::kMedia));
  // Hover and pressed share one colour for these two buttons. The slots are optionals, so each is
  // checked before it is dereferenced.
  for (auto* b : {&app.add_button, &app.blank_button_1}) {
    if (!*b) continue;
    (*b)->hover_colour = theme::kSoftButton;
    (*b)->pressed_colour = theme::kSoftButton;
  }
}

// Stores one reserved id block for each size, starting at first_slot. With sizes {4, 9} and
// first_slot 3, the block of 4 lands in hit_spans[3] and the block of 9 in hit_spans[4]. Nothing
// checks the range here, so hit_spans must hold at least first_slot + sizes.size() entries.
void reserve_spans(QorvatApp& app, std::span<const std::size_t> sizes, std::size_t first_slot) {
  for (std::size_t i = 0; i < sizes.size(); ++i) app.hit_spans[first_slot + i] = app.hit_ids.reserve(sizes[i]);
}

// Buttons given an empty text here start without a caption; the others take theirs from the text
// table at the time of the call.
void make_call_and_page_buttons(QorvatApp& app) {
  make_button(app, app.blank_button_2, {});
  make_button(app, app.wave_button, label(ui_key<27>()));
  make_button(app, app.wave_reply_button, {});
  make_button(app, app.decline_button, {});
  make_button(app, app.speaker_button, label(ui_key<21>()));
  make_button(app, app.add_handle_button, label(ui_key<25>()));
  make_button(app, app.back_to_contact_button, label(ui_key<26>()));
  make_button(app, app.beam_button, label(ui_key<28>()));
  make_button(app, app.beam_back_button, label(ui_key<30>()));
  make_button(app, app.reject_button, label(ui_key<2>()));
  make_button(app, app.calibrate_button, label(ui_key<589>()));
}

// Builds one checkbox for each SettingsCheck value. The loop index is cast straight to the enum,
// so the table of start values must follow the enum's order: entry 0 is the start value of the row
// whose enum value is 0. Adding a row means adding its entry at the same position.
void make_checkboxes(QorvatApp& app) {
  // Start values; the stored settings overwrite all but the two device flags.
  constexpr std::array<bool, kSettingsChecks> kTicked = {false, true, true,  true,  true,  false,
                                                         true,  true, false, false, false, false};
  for (std::size_t i = 0; i < kSettingsChecks; ++i) {
    auto row = static_cast<SettingsCheck>(i);
    bool ticked = kTicked[i];
    // The device flag records an opt-out while the checkbox shows the opposite, hence the
    // negation: a flag that reads true leaves the box unticked.
    if (row == SettingsCheck::load_on_startup) {
      ticked = !services::read_device_flag(*app.services, services::kBackgroundOptout);
    } else if (row == SettingsCheck::unattended_reboot) {
      // This flag has the same sense as its checkbox, so it is taken over without negation.
      ticked = services::read_device_flag(*app.services, services::kUnattendedReboot);
    }
    std::string text = settings_check_label(row);
    widgets::Checkbox& box = app.settings_checkboxes[i].emplace(app.hit_ids.next(), std::move(text));
    box.ticked = ticked;
    if (row == SettingsCheck::hold_recordings) app.voice_processing_checkbox.reset();
  }
}

// A second call returns at once and leaves the running poller and its channel as they are. The
// receiving end is stored in connectivity_rx before the poller starts, so it is in place before a
// first answer can be sent.
void start_status_poller(AppState& app) {
  if (app.status_poller) return;
  // A client factory installed earlier is kept. The default builds a new curl transport from the
  // built-in service config each time it is called.
  if (!app.status_client) {
    app.status_client = [] { return service_client::make_curl_transport(service_client::built_service_config()); };
  }
  auto [tx, rx] = base::channel<bool>();
  app.connectivity_rx.emplace(std::move(rx));
  app.status_poller.emplace(
      network::traverse::start_status_poller(std::move(tx), app.event_wake, app.status_client));
}

}  // namespace

// Runs in three stages: widgets and their ids, then device keys, status poller and network, then
// the replaceable functions and the session restore. Later steps rely on earlier ones: relabelling
// and placing need the widgets, the fleet party id needs the device keys, and the restore runs
// with the functions already in place.
void QorvatApp::init(vimra::host::HostCtx& ctx) {
  add_fonts(ctx);
  build_chrome(*this, ctx, decode_orb(*this));
  make_first_widgets(*this);
  reserve_spans(*this, kFirstSpanSizes, 0);
  // The dropdown is handed the id source itself instead of one drawn id. Click routing asks it
  // through row_option which option a hit belongs to, so its rows need ids too.
  chrome_theme_dropdown.emplace(std::vector<std::string>{label(ui_key<394>()), label(ui_key<395>())}, hit_ids);
  zoom_slider.emplace(hit_ids.next());
  relabel_widgets(*this);
  // Starting at the size of the first list puts these blocks right behind the ones reserved above.
  // If the first list has 5 sizes, this one begins at slot 5; a smaller start would overwrite
  // blocks already handed out.
  reserve_spans(*this, kSecondSpanSizes, kFirstSpanSizes.size());
  make_call_and_page_buttons(*this);
  make_checkboxes(*this);
  for (auto* box : {&idea_note_box, &atoms_box, &handle_confirm_box, &molecule_name_box, &calibration_box, &note_box}) {
    box->emplace(hit_ids.next());
  }
  layout_profile_fields(*this, ctx);
  // These two hits have no widget object here, so only their bare ids are kept.
  for (vimra::host::HitId* id : {&thats_me_hit, &not_me_hit}) *id = hit_ids.next();
  assign_hit_blocks(*this);
  install_settings_actions(*this);
  install_conversation_actions(*this);
  fill_default_page_slots(*this);
  place_widgets(*this, ctx);
  // Checked ahead of the status poller and the network, so neither is started by an app that lacks
  // its event proxy.
  base::ensure(event_proxy != nullptr, "event_proxy must be set before init (host contract)");
  // Must come before device_keys() is read below. The signer can still be null afterwards, in
  // which case fleet_party_id keeps the value it had.
  ensure_device_keys(*services, device_key_inputs);
  // Our party toward our own sibling devices derives from this device's key.
  if (const zemk::DeviceSigner* device = services->device_keys()) identity.fleet_party_id = device->ed25519_public_key();
  start_status_poller(*this);
  // Emptied before the network starts, so nothing carried from earlier is present when it does.
  carried_updates.clear();
  start_network(*this);
  // From here on a default is installed only where the slot is still empty. A function put in
  // place before init therefore survives: a network_tick set by the host is kept, and the default
  // is used only without one.
  if (!follow_up_seams.reflexive_reseed) follow_up_seams.reflexive_reseed = reflexive_reseed_starter();
  if (!spawners.network_tick) {
    spawners.network_tick = [](AppState& app, std::optional<std::size_t> contact) { sync::network_tick(app, contact); };
  }
  if (!spawners.device_add) spawners.device_add = spawn_device_add_worker;
  if (!spawners.ping_contact_now) spawners.ping_contact_now = sync::ping_contact_now;
  if (!spawners.spawn_fanout_fetch) spawners.spawn_fanout_fetch = sync::spawn_pinned_avatar_fetch;
  if (!dispatch_seams.on_avatar_picked) dispatch_seams.on_avatar_picked = on_avatar_picked;
  if (!start_post_bind) start_post_bind = sync::start_post_bind_key_sync;
  if (!dispatch_seams.clean_device) dispatch_seams.clean_device = clean_device;
  if (!dispatch_seams.open_bridge_conversation) dispatch_seams.open_bridge_conversation = open_bridge_conversation;
  if (!dispatch_seams.bridge_stop_pressed) dispatch_seams.bridge_stop_pressed = bridge_stop_pressed;
  devices::fill_device_seams(*this);
  if (!spawners.clutch_keygen) {
    // The closure holds a bare pointer to this app and is stored in the app itself, so the app
    // must stay at its address and outlive any call. The same goes for the fleet_refresh closure
    // below.
    spawners.clutch_keygen = [this](const std::array<std::uint8_t, 32>& id) { return spawn_clutch_keygen(*this, id); };
  }
  if (!ceremony_rekey) ceremony_rekey = start_rekey;
  fill_ceremony_seams(*this);
  sync::fill_focus_seams(*this);
  sync::fill_chain_reset_seams(*this);
  if (!fleet_seams.build_chain_sync) fleet_seams.build_chain_sync = sync::build_chain_sync_frames;
  if (!fleet_refresh) {
    fleet_refresh = [this](std::vector<sync::Key32> hashes) { sync::spawn_contact_fleet_refresh(*this, std::move(hashes)); };
  }
  if (!inbound.standing_member) inbound.standing_member = standing_member;
  era::fill_era_seams(*this);
  fill_conversation_seams(*this);
  fill_molecule_seams(*this);
  sync::fill_history_seams(*this);
  if (!conversation_screen.seams.blob_state) conversation_screen.seams.blob_state = program_blob_state(*this);
  fill_attachment_bodies(*this);
  fill_attachment_jobs(*this);
  if (!messaging.push_blob) messaging.push_blob = push_attach_blob_now;
  if (!conversation_screen.seams.offer_snapshot) conversation_screen.seams.offer_snapshot = roster_offer_snapshot;
  if (!conversation_screen.seams.is_bond_offer) conversation_screen.seams.is_bond_offer = is_bond_offer_row;
  if (!ensure_viewed_attachment) ensure_viewed_attachment = start_viewer_decode;
  // The viewer slots take the app as well as the viewer, while these helpers need only the viewer;
  // the small lambdas drop the unused argument.
  if (!dispatch_seams.viewer.export_jpeg) {
    dispatch_seams.viewer.export_jpeg = [](QorvatApp&, ImageViewer& v) { export_view_jpeg(v); };
  }
  if (!dispatch_seams.viewer.convert_to_qxd) {
    // The conversion runs first, as an argument, and its result is then reported on the same
    // viewer.
    dispatch_seams.viewer.convert_to_qxd = [](QorvatApp&, ImageViewer& v) { report_conversion(v, convert_source_to_qxd(v)); };
  }
  if (!dispatch_seams.viewer.poll_buttons) dispatch_seams.viewer.poll_buttons = poll_viewer_buttons;
  if (!dispatch_seams.viewer.rebuild_image) {
    dispatch_seams.viewer.rebuild_image = [](QorvatApp&, ImageViewer& v) { ask_view_remap(v); };
  }
  if (!conversation_screen.seams.decode_preview_document) {
    conversation_screen.seams.decode_preview_document = start_preview_document_decode;
  }
  fill_program_starters(*this);
  fill_avatar_jobs(*this);
  peers::fill_search_seams(*this);
  peers::fill_phonebook_seams(*this);
  wave_ui::fill_wave_seams(*this);
  // Installed before restore_session, so that the restore finds a binder whether or not one was
  // supplied.
  if (!vault_binder) vault_binder = default_vault_binder(services);
  // Placed after the slots are filled, so the restore can't meet one that init was still going to
  // fill. The focus step that follows picks its field by the screen that is current once this
  // returns.
  const SessionOutcome session = restore_session(*this);
  // Typing at once reaches the first screen's one text field.
  focus_lone_text_field(*this);
  // Asked for again because there may be no signer; the log then says "none". Otherwise only the
  // first 4 bytes of the public key are written, which makes 8 hex digits.
  const zemk::DeviceSigner* keys = services->device_keys();
  logging::log_record(
      logging::Level::info, "INIT: device key {}, port {}, device vault {}, session: {}",
      {logging::LogValue::of_text(keys != nullptr ? base::to_hex(base::ByteView(keys->ed25519_public_key()).first(4))
                                                  : std::string("none")),
       logging::LogValue::of_unsigned(peer_port), logging::LogValue::of_text(storage || services->device_vault() ? "open" : "unavailable"),
       logging::LogValue::of_text(std::string(session_outcome_text(session)))});
  // Flushed so that the start record is handed on now rather than waiting in the log's buffer.
  logging::flush_log();
}

}  // namespace qorvat::ui
