#include <fstream>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "pemv/device_id.hpp"

namespace pemv {
namespace {

namespace fs = std::filesystem;

class DeviceId : public base::testing::SandboxTest {
 protected:
  fs::path put(const char* name, std::string_view bytes) {
    fs::path p = root() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
};

TEST_F(DeviceId, HostIdThenHostNameThenUnknown) {
  const fs::path none = root() / "missing";
  auto id = put("hostid", std::string_view("ab\n\0c", 5));
  auto empty = put("empty", "");
  auto name = put("hostname", "box\n");
  EXPECT_EQ(read_device_id_from(id, name), (base::Bytes{'a', 'b', '\n', 0, 'c'}));  // as read, untrimmed
  EXPECT_EQ(read_device_id_from(empty, name), base::Bytes{});               // empty: hostname not consulted
  EXPECT_EQ(read_device_id_from(none, name), (base::Bytes{'b', 'o', 'x', '\n'}));
  EXPECT_EQ(read_device_id_from(none, none), (base::Bytes{'u', 'n', 'k', 'n', 'o', 'w', 'n'}));
}

}  // namespace
}  // namespace pemv
