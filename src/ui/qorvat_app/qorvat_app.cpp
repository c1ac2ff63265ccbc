/*
 * Builds the application object. The constructor passes the shared services and workers to the
 * base state, copies the startup flags, then installs the callbacks through which other code asks
 * for screen changes, row persistence, sending and frame handling. Many of these lambdas capture
 * this, so they are tied to the object's address and lifetime. set_event_proxy separately installs
 * or clears the handles used to post events to the window loop.
 */
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/messaging/send_gate.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/settings/applied_settings.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/ui/qorvat_app/status/screen_steps.hpp"
#include "qorvat/app/reach/contact_pings.hpp"

#include "primitives/random.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::ui {
namespace {

// What a flow asks of a field, done to its box; nothing before init made it.
void answer_field_ask(QorvatApp& app, TextField field, FieldAsk ask) {
  // The handle field has its own helpers; any other TextField value falls through to the
  // add-friend box, so a new enumerator would land there too.
  if (field == TextField::handle) {
    return ask == FieldAsk::empty ? empty_handle_box(app) : focus_handle_field(app);
  }
  auto& box = app.add_friend_box();
  if (ask == FieldAsk::select) return focus_with_text_selected(app, box);
  if (box) box->replace_text("");
}

}  // namespace

QorvatApp::QorvatApp(ServicesHandle shared, StartupFlags flags, qorvat::app::JobWorker seal, qorvat::app::JobWorker braid)
    : AppState(std::move(shared), std::move(seal), std::move(braid), vimra::host::Application::needs_redraw) {
  resident = flags.resident;
  unattended_reboot = flags.unattended_reboot;
  start_hidden = flags.launched_background;
  fill_screen_steps(*this);
  fill_pump_screen_steps(*this);
  screen_signals.settings_applied = [this] { show_applied_settings(*this); };
  screen_signals.attachment_rows_changed = [this] { conversation_screen.layout = RowLayoutCache{}; };
  screen_signals.stash_open_draft = [this] { return stash_current_draft(*this); };
  screen_signals.own_avatar_changed = [this] { ready_view.own_avatar = {}; };
  screen_signals.contact_avatar_changed = [this](const std::array<std::uint8_t, 32>& contact) {
    ready_view.contact_avatars.erase(contact);
  };
  screen_signals.launch_handle_wanted = [this] { focus_launch_handle(*this); };
  screen_signals.text_field = [this](TextField field, FieldAsk ask) { answer_field_ask(*this, field, ask); };
  screen_signals.conversation_closed = [this] { switch_conversation(*this, std::nullopt); };
  // Disarms the three fleet actions together, so a press armed against the old rows does not carry
  // over to the refetched ones.
  screen_signals.retired_rows_refetched = [this] {
    fleet_page.revoke_armed.disarm();
    fleet_page.reinstate_armed.disarm();
    fleet_page.release_armed.disarm();
  };
  screen_signals.focus_dropped = [this] { set_focus(std::nullopt); };
  screen_signals.device_add_ended = [this] {
    words_copied = false;
    // The box may not exist yet, so clearing it is conditional, while the copied flag and the
    // focus are reset regardless.
    if (pair_words_box) pair_words_box->replace_text("");
    set_focus(std::nullopt);
  };
  screen_signals.attest_label = [this](bool confirm) { label_attest_button(*this, confirm); };
  screen_signals.unattended_shown = [this](bool on) {
    if (auto& box = unattended_checkbox()) box->ticked = on;
  };
  screen_signals.wipe_wanted = [this] { run_seam(*this, dispatch_seams.clean_device); };
  screen_signals.group_founded = [this](std::size_t molecule) {
    new_atom_mode = false;
    if (search_box) search_box->replace_text({});
    set_focus(std::nullopt);
    open_molecule_conversation(*this, molecule);
  };
  // The writer stores what changed by comparing the whole conversation with the vault.
  messaging.persist_rows = [](AppState& app, std::size_t contact, std::span<const conversation::MessageRow>,
                              std::vector<std::uint64_t> signals) {
    // The row span is ignored; only the contact index and the signals are passed on.
    route_conversation_rows(app, contact, std::move(signals));
  };
  messaging.send = send_through_gate;
  messaging.flush_held = flush_held_messages;
  ring_doorbell = sync::spawn_doorbell;
  messaging.chat_frame = [](AppState& app, crypto::ChainDecryptResult result) {
    // A decrypt result that yields no frame is dropped here without a report.
    if (auto frame = decrypted_chat_frame(std::move(result))) handle_chat_frame(app, std::move(*frame));
  };
}

QorvatApp::~QorvatApp() = default;

void QorvatApp::set_event_proxy(std::shared_ptr<vimra::EventLoopProxy> proxy) {
  // The proxy is still needed below, so it is moved only at the end. A null proxy leaves all three
  // members null.
  event_wake = proxy_wake(proxy);
  loop_post = nullptr;
  if (proxy) {
    // Unlike event_wake, this callable hands send_event's result back to its caller. Capturing by
    // value shares ownership, so the proxy stays alive for as long as this callable does.
    loop_post = [proxy](std::uint32_t code) { return proxy->send_event(static_cast<vimra::UserEvent>(code)); };
  }
  event_proxy = std::move(proxy);
}

}  // namespace qorvat::ui
