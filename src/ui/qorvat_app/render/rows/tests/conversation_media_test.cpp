// Media rows of the Conversation screen through the program as init leaves
// it: an audio file's row text follows its envelope and the recording's
// playback, a preview that comes as a document is asked of the friend once
// and decoded by the program once it is here, and a bond offer's row shows
// its note.

#include <gtest/gtest.h>

#include "zemk/pair.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "av1_stills.hpp"
#include "dispatch_fixture.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qxd/builder.hpp"
#include "qxd/visual/image_document.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "text_testing.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// Fixture for tests that drive the app by alternating frame() and tick(). A frame draws the rows
// and notes what they still lack; the following tick acts on those notes and takes in finished
// work. The fixture records the drawn text runs in `runs` and the requests meant for the friend in
// `asked`, so a test can check both sides of that exchange without a peer.
class ConversationMediaProgram : public DispatchTest {
 protected:
  // The base setup comes first because the lines after it use the app and the renderer.
  void SetUp() override {
    DispatchTest::SetUp();
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& r) { runs.push_back(r.text); });
    // The expected texts, such as "25%", are written with decimal digits, so base 10 must be in
    // force while frames are drawn.
    decimal.emplace(10);
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
    // Replaces the sending of an attachment request with a record of the contact index and the
    // request.
    app->attachment_requester = [this](AppState&, std::size_t contact, const AttachRequest& r) {
      asked.emplace_back(contact, r);
    };
  }
  // Undoes SetUp in reverse order. The observer holds `this` and writes to `runs`, so it is
  // detached before the fixture's members are destroyed.
  void TearDown() override {
    renderer.set_run_observer({});
    decimal.reset();
    DispatchTest::TearDown();
  }

  // One whole frame of the program's render.
  void frame() {
    // Cleared first so that drawn() speaks of the latest frame alone; the checks that a text is
    // gone depend on it.
    runs.clear();
    render_whole_frame(pixels, coverage);
  }
  bool drawn(std::string_view text) const { return std::ranges::find(runs, text) != runs.end(); }
  bool drawn_starting(std::string_view prefix) const {
    return std::ranges::any_of(runs, [&](const std::string& r) { return r.starts_with(prefix); });
  }
  // Settles the census for `hash` as the status drain's probe does.
  void probe(const conversation::Id32& hash) { (void)storage::probe_blob_state(*app->services, hash); }
  // A blob of `bytes` on this device, its state known.
  conversation::Id32 keep(const base::Bytes& bytes) {
    // The hash is taken from the bytes themselves, so a test can name a blob before it is stored
    // and get the same hash here later.
    const conversation::Id32 hash = primitives::blake3(bytes);
    EXPECT_TRUE(storage::save_blob(*app->services, blob_secret, hash, bytes));
    // Probes after the save, so that the census learns of the blob as present; a probe made
    // earlier would have settled it as absent.
    probe(hash);
    return hash;
  }
  // Counts by name the entries in `started`, including bodies that were already run, so a count of
  // 1 at the end of a test rules out a restart.
  std::size_t started_named(std::string_view name) const {
    return static_cast<std::size_t>(std::ranges::count(started, name, &decltype(started)::value_type::first));
  }
  // Adds an incoming row without text and returns it by reference, so the caller can set further
  // fields before the next frame.
  MessageRow& file_row(std::uint8_t kind, const conversation::Id32& hash, std::string name, std::int64_t time = 5000) {
    MessageRow& row = add_row(kFriend, time, false, "");
    row.attachment = conversation::RowAttachment{.attach_kind = kind};
    row.file = conversation::RowFile{.file_hash = hash, .file_size = 212, .file_name = std::move(name)};
    return row;
  }

  // Optional, so that the base change spans SetUp to TearDown and not the whole life of the
  // fixture object.
  std::optional<testing::BaseScope> decimal;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  std::vector<std::string> runs;
  std::vector<std::pair<std::size_t, AttachRequest>> asked;
};

// A mono 16-bit WAV file of 100 frames of random samples.
base::Bytes random_wav() {
  base::Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                     0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 200, 0, 0, 0};
  // The size must agree with the data length of 200 in the header: 100 mono frames of 2 bytes.
  // Random content also gives the file a new hash on each run.
  base::Bytes samples(200);
  primitives::random_bytes(samples);
  wav.insert(wav.end(), samples.begin(), samples.end());
  return wav;
}

// Follows one row through its states: no envelope, envelope here, playing, stopped. The worker's
// body is held in `started` until the test runs it, which keeps the first state observable.
TEST_F(ConversationMediaProgram, AnAudioRowWaitsForItsWaveformThenShowsItsPlayback) {
  const conversation::Id32 song = keep(random_wav());
  file_row(4, song, "song.wav");
  frame();
  EXPECT_TRUE(drawn("\u2026")) << "the envelope is still missing";
  // Must be fatal: the lookup below is dereferenced and needs an entry to exist.
  ASSERT_EQ(started_named("music-env"), 1u);
  const auto worker = std::ranges::find(started, std::string("music-env"), &decltype(started)::value_type::first);
  worker->second();
  // Running the body is not enough; the tick moves its result into the envelope cache that the
  // rows read.
  tick();
  ASSERT_TRUE(app->row_media.envelopes.contains(song));
  // Taken after the tick and before the frame, so the difference of one belongs to the frame that
  // first sees the envelope.
  const std::uint64_t builds = app->conversation_screen.layout.builds;
  frame();
  EXPECT_EQ(app->conversation_screen.layout.builds, builds + 1) << "the envelope lays the rows out again";
  EXPECT_FALSE(drawn("\u2026"));
  EXPECT_TRUE(std::ranges::any_of(app->row_media.attachment_targets,
                                  [&](const AttachmentTarget& t) { return t.hash == song; }))
      << "the waveform is drawn";

  wave::Guarded<std::optional<wave::RecordingPlayback>>& playback = app->services->call_screen().playback;
  // Position 30 of 120 is 25%; the later 60 of 120 is 50%. The blob hash is the row's own, which
  // ties the playback to this row.
  playback.put(wave::RecordingPlayback{song, 30, 120});
  frame();
  EXPECT_TRUE(drawn("\u25A0 playing \u00B7 25%"));
  playback.put(wave::RecordingPlayback{song, 60, 120});
  frame();
  EXPECT_TRUE(drawn("\u25A0 playing \u00B7 50%"));
  EXPECT_FALSE(drawn("\u25A0 playing \u00B7 25%"));
  playback.put(std::nullopt);
  frame();
  EXPECT_FALSE(drawn_starting("\u25A0 playing"));
  EXPECT_EQ(started_named("music-env"), 1u) << "one worker for the hash";
}

// Takes the document through its stages: absent and asked for, still absent and not asked for
// again, here and handed to the decoder, under way, decoded. A step relies on the state the
// previous one left.
TEST_F(ConversationMediaProgram, APreviewDocumentIsAskedOfTheFriendOnceAndDecodedWhenHere) {
  base::Bytes document_bytes(300);
  primitives::random_bytes(document_bytes);
  const conversation::Id32 document = primitives::blake3(document_bytes);
  // The document is not stored yet, so this settles it as absent. An unsettled state is a
  // different case from a known absence.
  probe(document);
  conversation::Id32 picture{};
  primitives::random_bytes(picture);
  probe(picture);
  MessageRow& row = file_row(1, picture, "cat.png");
  // The row names two blobs: the picture as its file and the document that holds the preview.
  row.attachment->attach_pd = document;
  const conversation::Id32 token = conversation_of(kFriend).token;
  std::vector<std::pair<conversation::Id32, conversation::Id32>> decodes;
  // Stands in for the decoder and reports success without producing pixels, so the document stays
  // under way until the test supplies an image itself.
  app->conversation_screen.seams.decode_preview_document = [&](QorvatApp&, const conversation::Id32& conv,
                                                               const conversation::Id32& doc) {
    decodes.emplace_back(conv, doc);
    return true;
  };

  frame();
  EXPECT_TRUE(drawn("\u2026")) << "the picture's preview is still missing";
  // The frame itself only queues the pair of conversation token and document; the tick decides
  // what to do with it.
  EXPECT_EQ(app->attach_queues.preview_document_requests,
            (std::vector<std::pair<MediaHash, MediaHash>>{{token, document}}));
  tick();
  EXPECT_TRUE(app->attach_queues.preview_document_requests.empty()) << "the tick took the queue";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, kFriend);
  EXPECT_EQ(asked[0].second, (AttachRequest{app->contacts[kFriend].id, document}));
  // A second round with the document still absent: it must add neither a request nor a decode.
  frame();
  tick();
  EXPECT_EQ(asked.size(), 1u) << "asked once in a run";
  EXPECT_TRUE(decodes.empty());

  // Storing the same bytes yields the hash the row already names, and the probe inside keep()
  // turns the known absence into presence.
  ASSERT_EQ(keep(document_bytes), document);
  frame();
  tick();
  EXPECT_EQ(decodes, (std::vector<std::pair<conversation::Id32, conversation::Id32>>{{token, document}}));
  EXPECT_TRUE(app->attach_queues.preview_documents_under_way.contains(document));
  frame();
  tick();
  EXPECT_EQ(decodes.size(), 1u) << "under way: not asked again";
  EXPECT_TRUE(app->attach_queues.preview_document_requests.empty());

  app->attach_queues.images[document] = types::PreviewPixels{2, 2, std::vector<std::uint32_t>(4, 0xFF102030u)};
  frame();
  EXPECT_FALSE(drawn("\u2026")) << "the decoded preview is drawn instead";
  // The target carries the picture's hash, so a tap leads to the picture and not to its preview
  // document.
  EXPECT_TRUE(std::ranges::any_of(app->row_media.attachment_targets,
                                  [&](const AttachmentTarget& t) { return t.hash == picture; }));
}

// A preview image document: the picture as an AV1 still, or `pixels` as given.
base::Bytes preview_document_bytes(std::optional<base::Bytes> pixels = std::nullopt) {
  // The document around the pixels is well formed in either case, so a caller can pass a broken
  // stream and exercise the image decoder alone.
  if (!pixels) pixels = avatar::testing::encode_av1_still(avatar::testing::gradient_picture(40, 30), true);
  qxd::QxdBuilder b;
  b.add_section_fields(qxd::kImageSection, {{"pixels", qxd::QxdType::v(qxd::kImageAv1, *pixels)}});
  return b.build().value();
}

// Uses the real decoder on the worker. Success and failure must both end in
// `preview_documents_done` with an entry in `images`; the entry is empty when no picture came out.
TEST_F(ConversationMediaProgram, TheProgramDecodesAPreviewDocumentHereOnItsWorker) {
  struct Case {
    const char* name;
    base::Bytes document;
    bool decodes;
  };
  const Case cases[] = {
      {"an AV1 preview", preview_document_bytes(), true},
      {"a broken AV1 stream", preview_document_bytes(base::Bytes{0x12, 0x00, 0x0A, 0x0B}), false},
  };
  std::int64_t time = 7000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const conversation::Id32 document = keep(c.document);
    conversation::Id32 picture{};
    primitives::random_bytes(picture);
    probe(picture);
    // The rows of earlier cases stay in the conversation, so each new one gets its own time.
    MessageRow& row = file_row(1, picture, "cat.png", time++);
    row.attachment->attach_pd = document;

    // The worker is held until the tick has posted the decode: a decode that
    // ends at once would otherwise be taken by the same tick.
    hold_worker();
    frame();
    tick();
    EXPECT_TRUE(app->attach_queues.preview_documents_under_way.contains(document)) << "posted to the worker";
    // Lets the decode finish; the next tick takes its result and moves the document from under way
    // to done.
    release_hold();
    tick();
    EXPECT_FALSE(app->attach_queues.preview_documents_under_way.contains(document));
    EXPECT_TRUE(app->attach_queues.preview_documents_done.contains(document));
    const auto it = app->attach_queues.images.find(document);
    // Fatal because the entry is dereferenced below. A failed decode has an entry too, which tells
    // "tried without a picture" from "not tried".
    ASSERT_NE(it, app->attach_queues.images.end());
    if (c.decodes) {
      ASSERT_TRUE(it->second);
      EXPECT_EQ(it->second->width, 40u);
      EXPECT_EQ(it->second->height, 30u);
    } else {
      EXPECT_FALSE(it->second) << "no picture: the row keeps its micro preview";
    }
    frame();
    tick();
    EXPECT_TRUE(app->attach_queues.preview_document_requests.empty()) << "done: never asked again";
  }
}

// Three rows go in and two are visible: the wrap frame is hidden, while the offer frame shows a
// note that depends on whether a matching offer is parked.
TEST_F(ConversationMediaProgram, ABondOfferRowShowsItsNoteAndOtherGroupFramesStayHidden) {
  MessageRow& text = add_row(kFriend, 4000, false, "hello");
  (void)text;
  MessageRow& wrap = add_row(kFriend, 4500, false, "");
  wrap.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Wrap);
  MessageRow& offer = add_row(kFriend, 5000, false, "");
  offer.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Offer);
  frame();
  EXPECT_EQ(app->conversation_screen.visible_rows, 2u) << "the text and the offer";
  EXPECT_TRUE(drawn("bond offer expired")) << "no parked offer";
  EXPECT_FALSE(drawn("Bind"));

  groups::BondOffer parked;
  parked.group_id.fill(0x77);
  parked.sponsor = app->contacts[kFriend].identity_key;
  // Equal to the offer row's time, as the sponsor equals the friend's identity key, so the parked
  // offer belongs to that row.
  parked.row_osc = 5000;
  app->bond_offers.push_back(parked);
  frame();
  EXPECT_TRUE(drawn_starting(zemk::pseudonym_words(app->contacts[kFriend].identity_key) + " offers you a bond into"))
      << "the open offer, from the friend named by its pseudonym";
  EXPECT_TRUE(drawn("Bind")) << "the active offer row can be accepted";
}

}  // namespace
}  // namespace qorvat::ui
