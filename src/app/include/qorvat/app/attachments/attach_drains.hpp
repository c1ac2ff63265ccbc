#pragma once
// The attachment frames of the pass and the attachment drains of the
// pre-loop. The frames only find out whether the sender is a device we know,
// pick the key that seals the blob and post the real work to the seal worker;
// the drains take the workers' answers: storage progress and kinds, prepared
// attachments, previews, heads and the image viewer's decodes.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "base/clock.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/attachments/attach_state.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The file name of the first row (of every conversation, in order) whose
// attachment is `hash`.
std::optional<std::string> attachment_name_for_hash(std::span<const conversation::Conversation> conversations,
                                                    const AttachKey& hash);

// Forgets every whole-blob request accepted 60 s or more before `now`.
void prune_recent_attachment_requests(std::map<RecentRequestKey, base::Clock::Monotonic>& recent,
                                      base::Clock::Monotonic now);

// The job posts: each boxes its record with the body and posts it; a refused
// job, or one without a body, is dropped. Whether it was posted.
bool post_attach_blob_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job);
bool post_attach_manifest_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job);
bool post_attach_chunk_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachReceiveJob job);
bool post_attach_serve_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachServeJob job);
bool post_attachment_job(const qorvat::app::JobWorker& worker, const AttachJobBodies& bodies, AttachTransferJob job);

// The program's bodies of the attachment jobs that receive, serve and push
// blobs; a body already set (a test's) stays.
void fill_attachment_bodies(AppState& app);

// The six frame arms.
void on_attach_blob(AppState& app, StatusCall& call, network::status::AttachBlobReceived& update);
void on_attach_manifest(AppState& app, StatusCall& call, network::status::AttachManifestReceived& update);
void on_attach_chunk(AppState& app, StatusCall& call, network::status::AttachChunkReceived& update);
void on_attach_req(AppState& app, StatusCall& call, network::status::AttachReqReceived& update);
void on_attach_have(AppState& app, StatusCall& call, network::status::AttachHaveReceived& update);
void on_attach_progress(AppState& app, StatusCall& call, network::status::AttachProgress& update);
void install_attachment_arms(StatusHandlers& handlers);

// Puts `hash` in the push list with `value` (an entry of that hash takes the
// new value); the entry's position.
std::size_t record_attachment_push(std::vector<AttachPush>& pushes, const AttachKey& hash, std::uint32_t value);

// The program's push of a blob stored whole to a friend (push_blob): checked
// here, read, sealed and sent from the seal worker; logs under "attach:".
void push_attach_blob_now(AppState& app, std::size_t contact, const conversation::Id32& blob);

// "attach_prep": prepared attachments become rows and go to the contact.
void take_prepared_attachments(AppState& app, StatusCall& call);

// A blob not here: asked once while it is being fetched, of the contact
// `find` names (none: nobody is asked); `line` is logged with the hash when
// someone is asked.
void fetch_blob_once(AppState& app, const AttachKey& hash, const std::function<std::optional<std::size_t>()>& find,
                     std::string_view line = {});

// The program's decode of a preview document held on this device: the seal
// worker reads the blob and its AV1 picture, and "img_decoded" installs the
// pixels (none when it does not read) under the document's hash. Whether the
// job was posted.
bool start_preview_document_decode(AppState& app, const conversation::Id32& conversation,
                                   const conversation::Id32& document);
// "heads_loaded" and "head_wants".
void take_loaded_heads(AppState& app, StatusCall& call);
void serve_head_wants(AppState& app, StatusCall& call);
// "attach": the storage worker's answers to the receive jobs: a transfer's
// progress, the kind the stored bytes show, and an attach_have to the sender
// once the attachment is whole.
void take_blob_stores(AppState& app, StatusCall& call);
// "img_decoded": the decoded previews, each asking the rows to redraw.
void take_decoded_previews(AppState& app, StatusCall& call);
// "img_wants": the render's preview requests since the last pass, each blob
// decoded if it is here or asked of a contact once if it is not.
void serve_image_wants(AppState& app, StatusCall& call);

}  // namespace qorvat::app
