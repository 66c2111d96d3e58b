// A throwaway certificate for a TLS stand-in: self-signed, so no client
// that checks certificates against the system trust store accepts it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace quellmarch::test {

struct SelfSignedCertificate {
  std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
};

/// A fresh certificate for "localhost", valid for an hour; empty on failure.
SelfSignedCertificate makeSelfSignedCertificate();

}  // namespace quellmarch::test
