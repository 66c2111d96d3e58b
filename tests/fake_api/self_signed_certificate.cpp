/*
 * Builds a throwaway TLS identity for a loopback test server: a fresh P-256 key and a certificate
 * signed by that same key, naming "localhost". Any failed OpenSSL step yields an empty pair rather
 * than a half-built certificate.
 */
#include "fake_api/self_signed_certificate.h"

#include <openssl/ec.h>

namespace quellmarch::test {

SelfSignedCertificate makeSelfSignedCertificate() {
  SelfSignedCertificate made;
  made.key.reset(EVP_EC_gen("P-256"));
  made.certificate.reset(X509_new());
  X509* cert = made.certificate.get();
  // Either allocation failing returns both pointers empty; the deleters free whichever one was
  // made.
  if (!made.key || cert == nullptr) return {};
  X509_NAME* name = X509_get_subject_name(cert);
  // Version 2 is zero-based, so this is an X.509 v3 certificate; notBefore is set 60 seconds back
  // so a slightly lagging clock still sees it as valid.
  const bool ok = X509_set_version(cert, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1 &&
                  X509_gmtime_adj(X509_getm_notBefore(cert), -60) != nullptr &&
                  X509_gmtime_adj(X509_getm_notAfter(cert), 3600) != nullptr &&
                  X509_set_pubkey(cert, made.key.get()) == 1 &&
                  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0) == 1 &&
                  X509_set_issuer_name(cert, name) == 1 && X509_sign(cert, made.key.get(), EVP_sha256()) > 0;
  // The issuer name was set to the subject name and signed with the certificate's own key, which
  // makes it self-signed.
  if (!ok) return {};
  return made;
}

}  // namespace quellmarch::test
