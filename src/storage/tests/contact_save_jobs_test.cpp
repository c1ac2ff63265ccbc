/*
 * Builds the jobs that save contact state, runs them on the test's own thread, and checks both the
 * stored records and the log. A job has no result to return, so a failed write can be seen only as
 * a log line and a missing record. Faults planned on the vault's service before a job runs decide
 * which write fails.
 */
#include "qorvat/storage/contact_save_jobs.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

// The identity key is n + 100, so small values of n give contacts with distinct ids and distinct
// record keys.
types::Contact saved_contact(std::uint8_t n) {
  types::Contact c;
  c.id = filled(n);
  c.identity_key = filled(static_cast<std::uint8_t>(n + 100));
  c.published_name = "friend " + std::to_string(n);
  c.blind_deposited = true;
  return c;
}

struct ContactSaveJobsTest : yelb::testing::MemoryVaultTest<0x5E> {
  static std::vector<std::string> logged() {
    // Pushes out lines still waiting to be written, so that the read sees them.
    logging::flush_log();
    return logging::read_log_texts();
  }
  // The stored record of `c`, read back over a fresh contact.
  std::optional<types::Contact> stored(const types::Contact& c) {
    // The record is keyed by the identity key alone, so a newly built contact with the same number
    // finds it.
    auto bytes = h.vault->get(yelb::record_entry_key("state", c.identity_key));
    // A failed read and a missing entry both end up as nullopt here, and so does a record that
    // does not decode.
    if (!bytes || !*bytes) return std::nullopt;
    types::Contact back;
    if (!types::decode_contact_state(back, **bytes)) return std::nullopt;
    return back;
  }

};

TEST_F(ContactSaveJobsTest, BatchSaveLogsEachFailureAndGoesOn) {
  // One put passes and the next fails. With one write for each contact, that is contact 2, and the
  // fault is spent before contact 3.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full", 1));
  const std::vector<types::Contact> contacts = {saved_contact(1), saved_contact(2), saved_contact(3)};
  auto job = save_contact_worker(h.vault, contacts);
  job();
  // `job` is still in scope here, so a count of 1 means that running it released the vault, not
  // that destroying it did.
  EXPECT_EQ(h.vault.use_count(), 1);  // the job let go of its handle
  const auto lines = logged();
  // Successful saves write nothing to the log, so the single line belongs to contact 2.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("CONTACT: published-name persist failed: ")) << lines[0];
  EXPECT_NE(lines[0].find("disk full"), std::string::npos) << lines[0];
  ASSERT_TRUE(stored(contacts[0]));
  EXPECT_EQ(stored(contacts[0])->published_name, "friend 1");
  EXPECT_FALSE(stored(contacts[1]));
  ASSERT_TRUE(stored(contacts[2]));
  EXPECT_EQ(stored(contacts[2])->published_name, "friend 3");
}

TEST_F(ContactSaveJobsTest, PersistStoresTheFlagSilently) {
  // Making the job writes nothing yet; the work happens when it is called.
  auto job = persist_contact_state(h.vault, saved_contact(4));
  job();
  EXPECT_EQ(h.vault.use_count(), 1);
  ASSERT_TRUE(stored(saved_contact(4)));
  EXPECT_TRUE(stored(saved_contact(4))->blind_deposited);
  EXPECT_TRUE(logged().empty());
}

// A failed write of the flag must not go unnoticed: it would silently revert after a restart.
TEST_F(ContactSaveJobsTest, PersistLogsAFailedWrite) {
  // Without a count the fault strikes the first put, which is the job's single write.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  auto job = persist_contact_state(h.vault, saved_contact(5));
  job();
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("CONTACT: state persist failed: ")) << lines[0];
  EXPECT_NE(lines[0].find("disk full"), std::string::npos) << lines[0];
  EXPECT_FALSE(stored(saved_contact(5)));
}

}  // namespace
}  // namespace qorvat::storage
