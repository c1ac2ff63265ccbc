/*
 * Stands up the in-process discovery service behind a loopback HTTPS front and lets other
 * processes find it through files in a folder. Starting loads any saved state, wires the logging
 * and notice hooks, opens the front and then publishes the folder; the reading half parses that
 * folder back into client settings. The service, relay, feed, desk and front live together in one
 * heap object, because they and the callbacks hold pointers to each other. Saving compares the
 * whole state document with the last one written and replaces the file only on a difference.
 */
#include "zemk/testing/dev_service.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <boost/system/system_error.hpp>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/testing/fake_join_desk.hpp"
#include "zemk/testing/fake_notice_feed.hpp"
#include "zemk/testing/fake_relay.hpp"

namespace zemk::testing {
namespace {

namespace fs = std::filesystem;
using service_client::testing::HttpsFront;

// Writes `text` to `folder/name` through a temporary file and a rename.
std::expected<void, std::string> write_whole(const fs::path& folder, std::string_view name, std::string_view text) {
  const fs::path target = folder / name;
  // The temporary sits beside the target, so the rename stays within one file system and a reader
  // sees the old content or the new, not a half-written file.
  const fs::path temporary = folder / (std::string(name) + ".tmp");
  {
    // The inner block closes the stream before the rename; the flush brings write errors out while
    // they can still be reported.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) return std::unexpected("cannot write " + temporary.string());
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) return std::unexpected("cannot write " + target.string() + ": " + ec.message());
  return {};
}

std::optional<Key32> key_of_hex(std::string_view hex) {
  auto bytes = base::from_hex(hex);
  // Exactly 32 bytes are needed, so 64 hex digits pass while 62 decode to 31 bytes and are
  // refused.
  if (!bytes || bytes->size() != 32) return std::nullopt;
  Key32 key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// The relay pipe as the front sees it, with a line when one opens and ends.
// The request's target carries the login proof: it is never logged.
boost::asio::awaitable<void> logged_pipe(HttpsFront::Upgrade inner, DevService::Log log, const FakeRelay* relay,
                                         HttpsFront::Request request,
                                         service_client::testing::LoopbackTls::Stream& stream) {
  // The arguments taken by value live in the coroutine's frame, so they last across the wait for
  // the pipe to end. `relay` is a bare pointer and must outlive that wait.
  if (log) log("pipe upgrade");
  co_await inner(std::move(request), stream);
  if (log) {
    log(base::format("pipe ended (opened {}, logins refused {})", relay->pipes_opened(), relay->logins_refused()));
  }
}

}  // namespace

std::string dev_service_log_line(const FakeZemkService::Served& served) {
  std::string line = served.operation + " " + std::to_string(served.bytes) + " B -> ";
  line += served.status == 0 ? std::string("no reply") : std::to_string(served.status);
  // A request without a reply drops its reason, giving for instance "blob_put 120 B -> no reply".
  if (!served.reason.empty() && served.status != 0) line += " " + served.reason;
  return line;
}

std::expected<DevServiceConf, std::string> read_dev_service_conf(const fs::path& folder) {
  std::ifstream in(folder / kDevServiceConf);
  if (!in) return std::unexpected("no " + (folder / kDevServiceConf).string());
  DevServiceConf conf;
  bool signing = false, sealing = false;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    // The split is at the first '=', so a value may itself contain one. Lines without '=' and
    // unknown names are skipped, and a repeated name takes its last value.
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (name == "url") conf.url = value;
    if (name == "port") conf.port = static_cast<std::uint16_t>(std::stoul(value));
    if (name == "ca_file") conf.ca_file = value;
    if (name == "signing_key" || name == "sealing_key") {
      auto key = key_of_hex(value);
      if (!key) return std::unexpected(name + " is not 64 hex digits");
      (name == "signing_key" ? conf.signing_key : conf.sealing_key) = *key;
      (name == "signing_key" ? signing : sealing) = true;
    }
  }
  // The port is not required here, since the url already carries it; without a port line it stays
  // 0.
  if (conf.url.empty() || conf.ca_file.empty() || !signing || !sealing) {
    return std::unexpected(std::string("service.conf lacks url, ca_file or a key"));
  }
  return conf;
}

service_client::ServiceConfig dev_service_client_config(const DevServiceConf& conf) {
  service_client::ServiceConfig config;
  config.base_url = conf.url;
  config.ca_file = conf.ca_file;
  config.signing_key = conf.signing_key;
  config.sealing_key = conf.sealing_key;
  return config;
}

// Member order matters: the relay and the desk are built on `service`, and members are destroyed
// in reverse, so the front goes before everything it calls into.
struct DevService::Parts {
  explicit Parts(const std::string& name) : ca(name) {}
  FakeZemkService service;
  FakeRelay relay{service};
  FakeNoticeFeed notices;
  FakeJoinDesk desk{service};  // join requests of new devices, announced on the notice socket
  service_client::testing::TestCa ca;
  std::unique_ptr<HttpsFront> front;
  DevServiceConf conf;
  fs::path state_file;
  base::Bytes kept;  // what the state file holds
};

std::expected<std::unique_ptr<DevService>, std::string> DevService::start(Options options) {
  std::error_code ec;
  fs::create_directories(options.folder, ec);
  if (ec) return std::unexpected("cannot make " + options.folder.string() + ": " + ec.message());
  // The path goes into the conf as part of ca_file, so it must hold for a reader with another
  // working directory: "dev" started in /tmp gives /tmp/dev/ca.pem.
  const fs::path folder = fs::absolute(options.folder);

  auto parts = std::make_unique<Parts>("Qorvat development service CA");
  // Every client reaches it over the loopback address: that is the address it sees.
  parts->service.set_observed("127.0.0.1");
  if (!options.state_file.empty()) {
    parts->state_file = fs::absolute(options.state_file);
    if (fs::exists(parts->state_file, ec)) {
      std::ifstream in(parts->state_file, std::ios::binary);
      base::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) return std::unexpected("cannot read " + parts->state_file.string());
      // A state file that does not load stops the start. Going on with empty state would let the
      // next save replace the file.
      if (auto loaded = parts->service.load_state(bytes); !loaded) {
        return std::unexpected(parts->state_file.string() + ": " + loaded.error());
      }
      // Remembering the bytes as read spares a rewrite while the state still serializes to the
      // same document.
      parts->kept = std::move(bytes);
    }
  }
  if (options.log) {
    parts->service.observe([log = options.log](const FakeZemkService::Served& served) {
      log(dev_service_log_line(served));
    });
  }
  // The notice socket at "/ws" carries what the service sends on its own; every
  // other upgrade is the relay pipe's.
  parts->notices.listen_to(parts->service);
  // The captured pointer stays valid when `parts` is moved into the DevService, as only the owning
  // pointer moves.
  parts->desk.on_notice([feed = &parts->notices](std::string_view kind, const Key32& hp) { feed->push_notice(kind, hp); });
  HttpsFront::Upgrade pipe = [inner = parts->relay.pipe_endpoint(), feed = parts->notices.endpoint(),
                              log = options.log, relay = &parts->relay](
                                 HttpsFront::Request request, service_client::testing::LoopbackTls::Stream& stream) {
    // The target must match exactly; "/ws?x=1" would go to the pipe.
    if (std::string_view(request.target().data(), request.target().size()) == "/ws") {
      return feed(std::move(request), stream);
    }
    return logged_pipe(inner, log, relay, std::move(request), stream);
  };
  try {
    // The front comes after the state and the hooks, so the first request already meets the loaded
    // state and is logged.
    parts->front = std::make_unique<HttpsFront>(parts->service, parts->ca.issue({"IP:127.0.0.1", "DNS:localhost"}),
                                                HttpsFront::Mode::serve, std::move(pipe), options.port);
  } catch (const boost::system::system_error& e) {
    return std::unexpected(base::format("cannot listen on 127.0.0.1:{}: {}", options.port, e.code().message()));
  }

  DevServiceConf& conf = parts->conf;
  // The port is asked of the front because options.port may be 0, while the conf needs the one
  // actually bound.
  conf.port = parts->front->port();
  conf.url = parts->front->url();
  conf.ca_file = (folder / kDevServiceCa).string();
  conf.signing_key = parts->service.service_key();
  conf.sealing_key = parts->service.sealing_key();
  // The CA goes first, so the file that ca_file names exists once the conf appears.
  if (auto written = write_whole(folder, kDevServiceCa, parts->ca.certificate_pem()); !written) {
    return std::unexpected(written.error());
  }
  std::ostringstream text;
  text << "url=" << conf.url << "\nport=" << conf.port << "\nca_file=" << conf.ca_file
       << "\nsigning_key=" << base::to_hex(conf.signing_key) << "\nsealing_key=" << base::to_hex(conf.sealing_key)
       << "\n";
  if (auto written = write_whole(folder, kDevServiceConf, text.str()); !written) return std::unexpected(written.error());
  return std::unique_ptr<DevService>(new DevService(std::move(parts)));
}

DevService::DevService(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// The front stops (its sessions end) before the relay and the service go; then
// what the service keeps is written a last time.
DevService::~DevService() {
  // Left to the destruction of `parts_`, the front would still be serving during the last save,
  // and a late change could miss it.
  parts_->front.reset();
  (void)keep_state();
}

std::expected<void, std::string> DevService::keep_state() {
  if (parts_->state_file.empty()) return {};
  base::Bytes now = parts_->service.save_state();
  if (now == parts_->kept) return {};
  const std::string_view text(reinterpret_cast<const char*>(now.data()), now.size());
  if (auto written = write_whole(parts_->state_file.parent_path(), parts_->state_file.filename().string(), text);
      !written) {
    return written;
  }
  // Updated only after a successful write, so a failed save is tried again on the next call.
  parts_->kept = std::move(now);
  return {};
}

FakeZemkService& DevService::service() { return parts_->service; }

const DevServiceConf& DevService::conf() const { return parts_->conf; }

}  // namespace zemk::testing
