#pragma once
// Certificate authorities made by a test at its start: a CA and the server
// certificates it signs, as PEM text (P-256 keys, valid from an hour ago for a
// day).

#include <string>
#include <vector>

namespace service_client::testing {

struct ServerCertificate {
  std::string certificate_pem;  // the server's certificate
  std::string key_pem;          // its private key
};

class TestCa {
 public:
  explicit TestCa(std::string name);
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& certificate_pem() const { return certificate_pem_; }
  // A certificate for the given names: entries "DNS:..." or "IP:...".
  ServerCertificate issue(const std::vector<std::string>& names) const;

 private:
  struct Keys;
  Keys* keys_;
  std::string name_;
  std::string certificate_pem_;
};

}  // namespace service_client::testing
