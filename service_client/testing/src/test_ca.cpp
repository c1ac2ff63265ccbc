/*
 * Makes a certificate authority in memory with OpenSSL and issues server certificates from it. The
 * constructor builds a self-signed root; issue() makes a new key and certificate, signs the
 * certificate with the root's key and returns both as PEM. Both go through new_cert, add_extension
 * and then sign, in that order, because the signature covers the fields and extensions present
 * when it is made.
 */
#include "service_client/testing/test_ca.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "base/fatal.hpp"

namespace service_client::testing {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

Pkey new_key() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  base::ensure(key != nullptr, "test CA: key generation failed");
  return key;
}

// `value` is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context names both
// certificates because "hash" is computed from the subject's key and "keyid:always" is taken from
// the issuer. X509_add_ext stores a copy, so the extension made here is still ours to free.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  base::ensure(ext != nullptr, "test CA: bad extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null `issuer` makes the certificate name itself as issuer, which is what a root needs.
Cert new_cert(EVP_PKEY* subject_key, const std::string& subject, X509* issuer, long serial) {
  Cert cert(X509_new());
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, so a clock that runs slightly behind still accepts it, until 24 hours
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), subject_key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

void sign(X509* cert, EVP_PKEY* key) { base::ensure(X509_sign(cert, key, EVP_sha256()) > 0, "test CA: signing failed"); }

std::string pem_of(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The BIO owns the bytes behind `data`, so they are copied out before it is freed.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

struct TestCa::Keys {
  Pkey key;
  Cert cert;
};

TestCa::TestCa(std::string name) : keys_(new Keys), name_(std::move(name)) {
  keys_->key = new_key();
  keys_->cert = new_cert(keys_->key.get(), name_, nullptr, 1);
  add_extension(keys_->cert.get(), keys_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(keys_->cert.get(), keys_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must be on the root before issue() runs: "keyid:always" there copies this identifier and fails
  // without it.
  add_extension(keys_->cert.get(), keys_->cert.get(), NID_subject_key_identifier, "hash");
  sign(keys_->cert.get(), keys_->key.get());
  certificate_pem_ = pem_of(keys_->cert.get());
}

TestCa::~TestCa() { delete keys_; }

ServerCertificate TestCa::issue(const std::vector<std::string>& names) const {
  Pkey key = new_key();
  Cert cert = new_cert(key.get(), "test server", keys_->cert.get(), 2);
  std::string alt;
  for (const auto& n : names) alt += (alt.empty() ? "" : ",") + n;
  add_extension(cert.get(), keys_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(cert.get(), keys_->cert.get(), NID_ext_key_usage, "serverAuth");
  add_extension(cert.get(), keys_->cert.get(), NID_subject_alt_name, alt);
  add_extension(cert.get(), keys_->cert.get(), NID_authority_key_identifier, "keyid:always");
  sign(cert.get(), keys_->key.get());
  return ServerCertificate{pem_of(cert.get()), pem_of(key.get())};
}

}  // namespace service_client::testing
