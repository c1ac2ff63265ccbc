// The device vault opened for real on block files in a sandbox: concurrency,
// reopening, the stored form, healing, the install secret and the census.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "base/testing/eventually.hpp"
#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "belmistrad/sealed_block.hpp"
#include "log_capture.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/aead.hpp"
#include "yelb/census.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/seal.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/testing/vault_files.hpp"
#include "yelb/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace yelb {
namespace {
namespace fs = std::filesystem;

// One byte repeated. The tests use it for device ids, identities and entry keys alike.
DeviceIdBytes id_of(std::uint8_t v) {
  DeviceIdBytes d;
  d.fill(v);
  return d;
}

// The block files lie on a memory file system where there is one: these tests
// are about the storage service, not the disk's sync latency.
class DeviceOpenTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    if (const char* t = std::getenv("TMPDIR")) saved_tmpdir_ = t;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
      // Has to be set before the sandbox is made, or the sandbox would not lie there.
      setenv("TMPDIR", "/dev/shm", 1);
    }
    SandboxTest::SetUp();
    logging::clear_log();
    // open_device_vault takes no arguments and finds its files through this id. paths() uses the
    // same byte, so both lead to the same files.
    set_cached_device_id(id_of(0x42));
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
    // No saved value means the variable was unset before, so it is removed again rather than set
    // to an empty text.
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::optional<std::string> saved_tmpdir_;
  // Worked out anew at each call, so a test that changes the environment sees the new places.
  VaultPaths paths() const { return *vault_paths(vault_path_token("qorvat", id_of(0x42))); }

  static std::vector<std::string> records() { return logging::read_log_texts(); }
  // Counts records, not occurrences: a record holding the text twice counts once.
  static std::size_t records_with(std::string_view part) {
    std::size_t n = 0;
    for (const auto& r : records()) n += r.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(DeviceOpenTest, PathsAndTokenFollowTheEnvironment) {
  const std::string token = vault_path_token("qorvat", id_of(0x42));
  ASSERT_EQ(token.size(), 43u);
  EXPECT_TRUE(is_vault_file_name(token + ".qxd"));
  EXPECT_TRUE(is_vault_file_name(token + ".shadow.qxd"));
  // With its first character gone the token has 42 characters instead of 43, and the name no
  // longer passes.
  EXPECT_FALSE(is_vault_file_name(token.substr(1) + ".qxd"));
  EXPECT_NE(vault_path_token("qorvat", id_of(0x43)), token);

  VaultPaths p = paths();
  EXPECT_EQ(p.primary_file, root() / "config" / "qorvat" / (token + ".qxd"));
  EXPECT_EQ(p.mirror_file, root() / "data" / "qorvat" / (token + ".qxd"));
  // With both folders the same, one name would make primary and mirror the same file, so the
  // mirror takes the .shadow name.
  setenv("XDG_DATA_HOME", (root() / "config").c_str(), 1);
  EXPECT_EQ(paths().mirror_file, root() / "config" / "qorvat" / (token + ".shadow.qxd"));
  // A relative folder is not used; the default below the home folder takes its place.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(paths().mirror_file, home() / ".local/share" / "qorvat" / (token + ".qxd"));
}

TEST_F(DeviceOpenTest, ManyThreadsSeeTheirOwnValuesAndCommitsAreGrouped) {
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(id_of(5)));
  // The generation before and after the threads' work tells how far the commits moved it.
  const auto before = vault->call(Stats{});
  ASSERT_TRUE(before);
  constexpr int kThreads = 8, kOps = 1000;
  // The threads only count what goes wrong; the check comes once they are joined.
  std::atomic<int> failures{0};
  std::atomic<std::uint64_t> writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kOps; ++i) {
        EntryKey key{};
        // The thread's number in the first byte keeps the threads' keys apart, so a thread must
        // read back exactly what it last wrote. With i % 50 each thread comes back to its own
        // keys.
        key[0] = static_cast<std::uint8_t>(t);
        key[1] = static_cast<std::uint8_t>(i % 50);
        base::Bytes value{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i),
                          static_cast<std::uint8_t>(i >> 8)};
        // Each step makes one write and reads it back. Keys pass between the cases: step 2 deletes
        // key 2, and step 52, with 52 % 4 being 0, puts it again.
        switch (i % 4) {
          case 0:
          case 1:
            if (!vault->put(key, value)) ++failures;
            ++writes;
            // A read that fails counts the same as a wrong value.
            if (auto got = vault->get(key); !got || *got != std::optional(value)) ++failures;
            break;
          case 2:
            if (!vault->delete_entry(key)) ++failures;
            ++writes;
            if (auto got = vault->get(key); !got || got->has_value()) ++failures;
            break;
          default:
            // The device entry has the thread's number in its name, so here too no other thread
            // writes to it.
            if (!vault->put_device("thread/" + std::to_string(t), value)) ++failures;
            ++writes;
            if (auto got = vault->get_device("thread/" + std::to_string(t));
                !got || *got != std::optional(value)) {
              ++failures;
            }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  const auto after = vault->call(Stats{});
  ASSERT_TRUE(after);
  // Eight threads with 1000 steps make 8000 writes. The generation may only rise by less than
  // that, which takes commits that carry several writes.
  EXPECT_LT(after->gen - before->gen, writes.load());
}

TEST_F(DeviceOpenTest, CommittedValuesComeBackAfterReopening) {
  {
    auto vault = open_device_vault();
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->set_identity(id_of(5)));
    for (std::uint8_t i = 0; i < 40; ++i) {
      // Sizes run from 100 bytes for entry 0 to 2050 for entry 39, and each value is filled with
      // its own number, so a mix-up of two entries would show.
      ASSERT_TRUE(vault->put(id_of(i), base::Bytes(100 + i * 50, i)));
    }
    ASSERT_TRUE(vault->delete_entry(id_of(3)));
    ASSERT_TRUE(vault->put_device("flags/unattended_reboot", base::Bytes{1}));
    auto raw = vault->get_raw(id_of(7));
    ASSERT_TRUE(raw && *raw);
    // Entry 7 has 450 bytes; what is stored is longer by exactly the overhead of the seal.
    EXPECT_EQ((*raw)->size(), 100u + 7 * 50 + kSealOverhead);
  }
  // The first handle went with its scope, so this is a new open of the same files and not the
  // shared handle.
  auto again = open_device_vault();
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->set_identity(id_of(5)));
  // An empty cache shows that the values below come from the files and not from memory the first
  // handle filled.
  EXPECT_EQ(again->cached_entries(), 0u);
  for (std::uint8_t i = 0; i < 40; ++i) {
    auto got = again->get(id_of(i));
    ASSERT_TRUE(got);
    // The delete has to outlast the reopening just as the puts do.
    if (i == 3) {
      EXPECT_FALSE(got->has_value());
    } else {
      EXPECT_EQ(*got, std::optional(base::Bytes(100 + i * 50, i)));
    }
  }
  EXPECT_EQ(again->get_device("flags/unattended_reboot").value(), std::optional(base::Bytes{1}));
  EXPECT_FALSE(again->query_flag());
}

TEST_F(DeviceOpenTest, LegacyStoredFormOpens) {
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  const EntryKey key = vault->device_entry_key("legacy");
  const base::Bytes value(64, 0x33);
  std::array<std::uint8_t, 12> nonce{};
  nonce.fill(9);
  // Sealed by hand with the key the vault itself uses for this entry and no associated data, so
  // that only the stored form differs from what put_device writes.
  auto sealed = primitives::aead_seal(primitives::Aead::chacha20_poly1305,
                                      vault->device_value_key(key).span(), nonce, value, {});
  ASSERT_TRUE(sealed);
  // The form is the 12 bytes of the nonce followed directly by the sealed bytes.
  base::Bytes stored(nonce.begin(), nonce.end());
  stored.insert(stored.end(), sealed->begin(), sealed->end());
  // Sent as a raw write, because put_device would seal the value itself. The read below then has
  // to recognize the form.
  ASSERT_TRUE(vault->call(Batch{{VaultWrite{key, stored}}}));
  EXPECT_EQ(vault->get_device("legacy").value(), std::optional(value));
}

// Device-scope values must not open with a key anyone can compute from the
// host name: the install secret is mixed in, created once and kept.
TEST_F(DeviceOpenTest, DeviceValuesNeedTheInstallSecret) {
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->put_device("flags/background_optout", base::Bytes{1, 2, 3}));
  const EntryKey key = vault->device_entry_key("flags/background_optout");
  auto raw = vault->get_raw(key);
  ASSERT_TRUE(raw && *raw);
  // The same stored bytes are tried with two keys: the one drawn from the device id alone must
  // fail, and the one with the secret mixed in must open them.
  EXPECT_FALSE(open_with_key(**raw, vault->device_id_value_key(key).span()));
  EXPECT_TRUE(open_with_key(**raw, vault->device_value_key(key).span()));

  const fs::path secret = paths().secret_file;
  struct stat st {};
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  // Only the owner may read and write the file; a bit for group or others would make this fail.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // Two loads must agree: the second has to read the file, not make another secret.
  auto first = load_install_secret(secret);
  auto second = load_install_secret(secret);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first == *second);

  // Values stored before the secret existed still open.
  const EntryKey old_key = vault->device_entry_key("older");
  // Sealed with the key from the device id alone and stored raw. get_device can open it only by
  // trying that key as well.
  auto older = seal_with_key(base::Bytes{4}, vault->device_id_value_key(old_key).span());
  ASSERT_TRUE(older);
  ASSERT_TRUE(vault->call(Batch{{VaultWrite{old_key, *older}}}));
  EXPECT_EQ(vault->get_device("older").value(), std::optional(base::Bytes{4}));

  // Three bytes instead of 32 are an error, not a reason to make a new secret in place of the
  // file.
  std::ofstream(root() / "short.secret") << "abc";
  EXPECT_FALSE(load_install_secret(root() / "short.secret"));
}

// Before any vault is open the secret is made in the vault's folder; the vault
// opened afterwards seals with the same one, and a damaged file stays an error.
TEST_F(DeviceOpenTest, TheProcessInstallSecretIsTheVaultsOwn) {
  // Asked for before the open, so this call is the one that creates the secret file.
  auto before = process_install_secret();
  ASSERT_TRUE(before) << yelb_error_fmt(before.error());
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  auto after = process_install_secret();
  ASSERT_TRUE(after);
  EXPECT_TRUE(*before == *after);
  auto on_disk = load_install_secret(paths().secret_file);
  ASSERT_TRUE(on_disk);
  EXPECT_TRUE(*on_disk == *before);
  // Let go before the file is damaged, so that no open vault is left to answer with the secret it
  // holds.
  vault.reset();

  // One byte short of the 32 a secret has.
  std::ofstream(paths().secret_file, std::ios::trunc) << std::string(31, 'x');
  EXPECT_FALSE(process_install_secret());
}

TEST_F(DeviceOpenTest, DeletedMirrorIsRebuiltWhileTheVaultServes) {
  {
    auto vault = open_device_vault();
    ASSERT_TRUE(vault);
    // At 5000 bytes the value is larger than one block of 4096, so the rebuilt mirror has more
    // than a single block of it to carry.
    ASSERT_TRUE(vault->put_device("kept", base::Bytes(5000, 1)));
    EXPECT_FALSE(vault->query_flag());
  }
  // The vault was closed with the scope above, so the file vanishes between two opens and not
  // under a serving thread.
  fs::remove(paths().mirror_file);
  testing::LogCapture log;
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  EXPECT_EQ(log.count_starting("yelb: the mirror vault file is behind the other"), 1u);
  EXPECT_TRUE(vault->mirror_diverged());
  // Read without waiting for the rebuild: the primary must be able to answer by itself.
  EXPECT_EQ(vault->get_device("kept").value(), std::optional(base::Bytes(5000, 1)));
  // The storage thread rebuilds the mirror file and tells how far it came.
  ASSERT_TRUE(base::testing::eventually([&] {
    // There may be no report yet, so that is tested before its numbers are compared. The restore
    // is finished when done has reached total.
    const auto told = vault->last_restore();
    return told && told->done == told->total;
  }));
  EXPECT_EQ(vault->last_restore()->file, belmistrad::VaultFile::secondary);
  EXPECT_TRUE(vault->query_flag());
  EXPECT_EQ(vault->get_device("kept").value(), std::optional(base::Bytes(5000, 1)));
  // The rebuilt file has the full length of a newly made one.
  EXPECT_EQ(fs::file_size(paths().mirror_file), kNewFileBytes);
}

// A leaf zeroed in the primary is written again from the mirror file while
// the program's vault serves: one warn line tells it by kind, and the handle
// keeps the count for the Vault page.
TEST_F(DeviceOpenTest, AZeroedLeafOfThePrimaryIsToldInOneLineAndKeptOnTheHandle) {
  const auto value = [](int i) { return base::Bytes(300, static_cast<std::uint8_t>(i)); };
  EntryKey damaged{};
  {
    auto vault = open_device_vault();
    ASSERT_TRUE(vault);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(vault->put_device("v" + std::to_string(i), value(i)));
    // Taken while a handle exists, since the key is derived through the vault. It serves below to
    // find the block that holds v7.
    damaged = vault->device_entry_key("v7");
  }
  auto state = testing::file_state(paths().primary_file);
  ASSERT_TRUE(state);
  const auto leaf = state->leaf_block(damaged);
  ASSERT_TRUE(leaf);
  // Written past the vault while it is closed, and only in the primary, so the mirror still has
  // the leaf to mend it from.
  testing::BlockFileView(paths().primary_file).zero(*leaf);

  // The capture has to stand before the open, or lines logged during it would be missed.
  testing::LogCapture log;
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  for (int i = 0; i < 20; ++i) {
    // The values must read right whether or not the block has been written again by then, v7
    // included.
    EXPECT_EQ(vault->get_device("v" + std::to_string(i)).value(), std::optional(value(i))) << i;
  }
  // Told once the index read the open left for later is done.
  ASSERT_TRUE(base::testing::eventually(
      [&] { return vault->repairs(belmistrad::VaultFile::primary).total() > 0; }));
  // Compared as a whole, so a repair of any other kind, or a second leaf, would fail the test as
  // well.
  belmistrad::RepairCounts one_leaf;
  one_leaf.leaves = 1;
  EXPECT_EQ(vault->repairs(belmistrad::VaultFile::primary), one_leaf);
  EXPECT_EQ(vault->repairs(belmistrad::VaultFile::secondary), belmistrad::RepairCounts{});
  EXPECT_EQ(log.count_starting("yelb: 1 block(s) of the primary vault file found damaged and "
                               "written again from the mirror file (1 value leaf)"),
            1u);
  std::size_t damage_lines = 0;
  for (const std::string& line : log.lines()) damage_lines += line.find("found damaged") != std::string::npos;
  EXPECT_EQ(damage_lines, 1u) << "one line for the open, none per block";
  EXPECT_FALSE(vault->serving_alone());
}

TEST_F(DeviceOpenTest, TwoThreadsOpeningAtOnceShareOneHandle) {
  // Neither thread finds an open vault at the start, so both may try to open the same files. The
  // two pointers must still be equal.
  std::shared_ptr<DeviceVault> a, b;
  std::thread ta([&] { a = open_device_vault(); });
  std::thread tb([&] { b = open_device_vault(); });
  ta.join();
  tb.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // Another device id opens its own vault; the first is found again while held.
  set_cached_device_id(id_of(0x43));
  auto other = open_device_vault();
  ASSERT_TRUE(other);
  EXPECT_NE(other, a);
  // a is still held, so going back to the first id finds its handle instead of opening the files a
  // second time.
  set_cached_device_id(id_of(0x42));
  EXPECT_EQ(open_device_vault(), a);
}

TEST_F(DeviceOpenTest, FailureIsLoggedAndRaisesTheTroubleFlag) {
  // Without both variables there is no config folder to work out, so the open fails before it
  // reaches a file.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(open_device_vault());
  EXPECT_TRUE(vault_trouble());
  // Exactly one record: the failure must be logged, and not once per layer it passes through.
  EXPECT_EQ(records_with("STORAGE: device vault open failed: IO: config directory not found"), 1u);
}

TEST_F(DeviceOpenTest, SealedBlocksWithoutASpineAreNeverFormatted) {
  const VaultPaths p = paths();
  fs::create_directories(p.primary_dir);
  {
    // The scope closes the device again before the vault is opened on the same file.
    auto device = open_block_device(p.primary_file);
    ASSERT_TRUE(device);
    belmistrad::Block scratch;
    // One sealed block in a file without a spine. An open that took the file for new and formatted
    // it would destroy what the seal shows to be data.
    ASSERT_TRUE((*device)->write_verified(
        300, belmistrad::BlockWriter::start("x").field("v", belmistrad::unsigned_value(1)).seal(),
        scratch));
  }
  testing::LogCapture log;
  EXPECT_FALSE(open_device_vault());
  EXPECT_EQ(log.count_starting("yelb: vault open refused (corrupt: sealed blocks exist but no "
                               "spine bootstraps"),
            1u);
}

TEST_F(DeviceOpenTest, UnalignedLongFileIsNotAVault) {
  const VaultPaths p = paths();
  fs::create_directories(p.primary_dir);
  std::ofstream(p.primary_file).close();
  // A new file has 17825792 bytes, so this one has 17825892, the length named in the message
  // below, which is no multiple of 4096.
  fs::resize_file(p.primary_file, kNewFileBytes + 100);
  auto device = open_block_device(p.primary_file);
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().message(),
            "corrupt: file length 17825892 is not 4KB-aligned \xE2\x80\x94 not a belmistrad device");
  // The length 5000 is not aligned either, but a file shorter than a new one is grown to 17825792
  // bytes, which makes 4352 blocks of 4096.
  fs::resize_file(p.primary_file, 5000);  // shorter: extended and accepted
  auto small = open_block_device(p.primary_file);
  ASSERT_TRUE(small);
  EXPECT_EQ((*small)->length_blocks(), 4352u);
}

TEST_F(DeviceOpenTest, SealCheck) {
  belmistrad::Block sealed =
      belmistrad::BlockWriter::start("x").field("v", belmistrad::unsigned_value(9)).seal();
  EXPECT_TRUE(has_valid_seal(sealed));
  belmistrad::Block flipped = sealed;
  // A single flipped bit far from the start of the block must be enough to break the seal.
  flipped[4000] ^= 1;
  EXPECT_FALSE(has_valid_seal(flipped));
  // A block of zeros, as in a stretch of file not yet written, must not pass for a sealed one.
  EXPECT_FALSE(has_valid_seal(belmistrad::Block{}));
}

// A storage thread ends once its last handle is gone, after answering what
// was queued; a handle whose thread is gone says so.
TEST_F(DeviceOpenTest, ThreadEndsWithItsLastHandleAndThenIsGone) {
  const VaultPaths p = paths();
  auto opened = open_vault_engine(p);
  ASSERT_TRUE(opened);
  auto [tx, rx] = base::channel<VaultRequest>();
  // The thread is started by hand instead of through open_device_vault, so that the test can join
  // it and see it end.
  std::thread served([v = engine_pass_vault(std::move(opened->vault)), r = std::move(rx)]() mutable {
    vault_thread_main(std::move(v), std::move(r));
  });
  {
    // This handle shares the channel with tx, so the thread has to go on serving until both are
    // gone.
    DeviceVault vault(tx, {});
    ASSERT_TRUE(vault.put_device("a", base::Bytes{1}));
  }
  { auto last = std::move(tx); }
  // The last sender went with the scope above. If one were left, the thread would go on waiting
  // for requests and this join would not return.
  served.join();

  // The receiver is destroyed before the first request, which is what a handle meets when its
  // thread has ended.
  auto [gone_tx, gone_rx] = base::channel<VaultRequest>();
  { auto dropped = std::move(gone_rx); }
  DeviceVault orphan(gone_tx, {});
  for (auto r : {orphan.put_device("a", base::Bytes{1}), orphan.delete_device("a")}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(yelb_error_fmt(r.error()), "Vault: vault thread gone");
  }
  EXPECT_EQ(yelb_error_fmt(orphan.get_device("a").error()), "Vault: vault thread gone");
  // With nobody to ask, the flag reads as raised.
  EXPECT_TRUE(orphan.query_flag());
}

class CensusTest : public DeviceOpenTest {};

TEST_F(CensusTest, StraysGoVaultFilesAndTheLogStay) {
  const VaultPaths p = paths();
  fs::create_directories(p.primary_dir / "sub" / "deeper");
  fs::create_directories(p.data_dir.value());
  std::ofstream(p.primary_dir / "notes.txt") << "x";
  std::ofstream(p.primary_dir / "sub" / "deeper" / "f") << "x";
  std::ofstream(p.primary_dir / "qorvat.log.qxd") << "x";
  // A vault of another device: nothing but the form of the name tells the census that these files
  // are to stay.
  const std::string other = vault_path_token("qorvat", id_of(0x99));
  std::ofstream(p.primary_dir / (other + ".qxd")) << "x";
  std::ofstream(p.data_dir.value() / (other + ".qxd")) << "x";
  std::ofstream(p.primary_dir / (other + ".shadow.qxd")) << "x";
  // Differs from the current folder only in its capital letter, and is expected to go whole, with
  // what lies in it.
  fs::create_directories(p.primary_dir.parent_path() / "Qorvat" / "old");

  // The census runs as part of the open; this test does not call it directly.
  auto vault = open_device_vault();
  ASSERT_TRUE(vault);
  EXPECT_FALSE(fs::exists(p.primary_dir / "notes.txt"));
  EXPECT_FALSE(fs::exists(p.primary_dir / "sub"));
  EXPECT_FALSE(fs::exists(p.primary_dir.parent_path() / "Qorvat"));
  for (const fs::path& kept :
       {p.primary_file, p.mirror_file, p.secret_file, p.primary_dir / "qorvat.log.qxd",
        p.primary_dir / (other + ".qxd"), p.data_dir.value() / (other + ".qxd"),
        p.primary_dir / (other + ".shadow.qxd")}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_EQ(records_with("STORAGE: census \xE2\x80\x94 notes.txt deleted"), 1u);
  // One record for the whole folder: the file two levels down goes with it without a line of its
  // own.
  EXPECT_EQ(records_with("STORAGE: census \xE2\x80\x94 sub deleted"), 1u);
  EXPECT_EQ(records_with("STORAGE: census \xE2\x80\x94 legacy dir"), 1u);
  // Two records, one from the config folder and one from the data folder. The .shadow file does
  // not add to them, because its name does not contain this text.
  EXPECT_EQ(records_with(other + ".qxd kept"), 2u);
}

TEST_F(CensusTest, MirrorInsideThePrimaryFolderStays) {
  // With both gone there is no data folder. The config folder still has its own variable, so
  // paths() keeps working.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  VaultPaths p = paths();
  ASSERT_FALSE(p.data_dir);
  fs::create_directories(p.mirror_dir);
  // Its content does not matter here: the mirror has to be spared for its place and name, while
  // the stray beside it goes.
  std::ofstream(p.mirror_file) << "x";
  std::ofstream(p.primary_dir / "stray") << "x";
  run_census(p);
  EXPECT_TRUE(fs::exists(p.mirror_file));
  EXPECT_FALSE(fs::exists(p.primary_dir / "stray"));
}

// The install secret is made once: a crash at any step of making it, then any
// power loss, leaves no file or the whole 32 bytes, and the next load reads what
// is there or makes it anew; it never finds a damaged secret.
TEST_F(DeviceOpenTest, ACrashWhileMakingTheInstallSecretNeverLeavesItDamaged) {
  const fs::path secret = root() / "crash.secret";
  std::optional<base::Secret<32>> made;
  base::testing::for_each_crash(
      [&] {
        // Each run starts without a file and without a remembered secret, so nothing carries over
        // from the crash before.
        fs::remove(secret);
        made.reset();
      },
      [&](base::FileSystem& files) {
        auto r = load_install_secret(secret, files);
        // Set only when the load came back with a secret, so the check can tell it from a run that
        // ended part way.
        if (r) made = *r;
      },
      [&](const base::testing::CrashRun& run) {
        std::error_code ec;
        const bool there = fs::exists(secret, ec);
        if (there) {
          EXPECT_EQ(fs::file_size(secret), 32u);
        }
        // Goes through the default file system, without faults, as the next start of the program
        // would.
        auto next = load_install_secret(secret);
        ASSERT_TRUE(next) << next.error().text;
        // A process that died never used what it made; one that finished did.
        if (!run.crashed) {
          EXPECT_TRUE(made && there);
          // The load must find the secret that was handed out; one made anew would differ.
          EXPECT_TRUE(made && *next == *made);
        }
      });
}

// A failed step while making it is reported, and leaves nothing behind but a
// whole secret.
TEST_F(DeviceOpenTest, AFailedStepWhileMakingTheInstallSecretIsReported) {
  const fs::path secret = root() / "failing.secret";
  base::testing::for_each_failure(
      [&] { fs::remove(secret); },
      [&](base::FileSystem& files) { return load_install_secret(secret, files).has_value(); },
      [&](const base::testing::FailureRun& run) {
        // Only a failed folder sync comes after the naming: it may leave a whole secret.
        const bool there = fs::exists(secret);
        // The file is either absent or whole; a name that leads to fewer than 32 bytes would make
        // each later load fail.
        if (run.succeeded || there) {
          EXPECT_EQ(fs::file_size(secret), 32u);
        }
        if (run.succeeded) {
          EXPECT_TRUE(there);
        }
        // Counts whatever in the folder begins with "failing.", so a temporary file left under
        // such a name would show: one entry with the secret there, none without it.
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(root())) entries += e.path().filename().string().starts_with("failing.");
        EXPECT_EQ(entries, there ? 1u : 0u);
      });
}

// A secret handed out is one that survives the power going right after: whatever
// step failed, a load that reported success finds the same secret after any power
// loss.
TEST_F(DeviceOpenTest, AnInstallSecretHandedOutSurvivesAPowerLoss) {
  const fs::path secret = root() / "durable.secret";
  // Each of the steps 0 to 15 is made to fail together with each kind of power loss, from a folder
  // without the secret and with a fresh fault layer.
  for (std::size_t step = 0; step < 16; ++step) {
    for (const auto& loss : base::testing::every_power_loss()) {
      fs::remove(secret);
      base::testing::FaultFileSystem files;
      files.fail_step(step);
      auto handed = load_install_secret(secret, files);
      // The power goes only after the load has returned, so whatever it had not made durable by
      // then can be lost.
      files.lose_power(loss);
      // A load that reported an error has promised nothing, so only the successful ones are held
      // to the check.
      if (!handed) continue;
      auto next = load_install_secret(secret);
      ASSERT_TRUE(next) << next.error().text;
      // If the file had been lost, the second load would have made a new secret, and the
      // comparison would fail.
      EXPECT_TRUE(*next == *handed) << "step " << step << ", " << loss.describe();
    }
  }
}

}  // namespace
}  // namespace yelb
