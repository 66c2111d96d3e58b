/*
 * Checks four auth rules: the shape test for a token, the mapping from an error to a failure code,
 * and the keychain names for each namespace. It also checks which store NewDefaultTokenStore
 * builds. Only the exact names local and online get a keychain-backed store. Any other namespace
 * gets an UnavailableTokenStore. Its Load, Save and Delete all fail with
 * ErrSecureStoreUnavailable, the error text quotes the namespace, and it still answers
 * diagnostics.
 */
#include <gtest/gtest.h>

#include "auth/auth_errors.h"
#include "auth/default_token_store.h"
#include "auth/keychain_names.h"
#include "auth/unavailable_token_store.h"

namespace quellmarch {
namespace {

// From these cases, a token is unusable when it is empty, when it starts or ends with white space
// (ASCII or Unicode such as U+00A0 or U+3000), or when it holds an ASCII control byte, DEL or an
// ASCII space anywhere. Bytes above U+007F inside the token are allowed, even when they are not
// valid UTF-8. A lone bearer word, or bearer joined to the rest with no space, stays usable.
TEST(TokenLooksUsable, ShapeRule) {
  const struct {
    std::string token;
    bool usable;
  } cases[] = {
      {"", false},
      {"abc.def-123_XYZ", true},
      {" tok", false},
      {"tok ", false},
      {"\ttok", false},
      {"tok\n", false},
      {"tok\r\n", false},
      {"to k", false},
      {"to\tk", false},
      {"to\x7Fk", false},
      {std::string("to\0k", 4), false},
      {"to\x1Fk", false},
      {"bearer abc", false},
      {"Bearer abc", false},
      {"BeArEr abc", false},
      {"BEARER abc", false},
      {"bearerabc", true},
      {"Bearer", true},
      {"bearer", true},
      {"caf\xC3\xA9-tok", true},           // accented letter inside
      {"to\xC2\xA0k", true},               // no-break space inside
      {"tok\xC2\xA0", false},              // no-break space at the end
      {"\xE3\x80\x80tok", false},          // ideographic space at the start
      {"to\xFF\xFEk", true},               // invalid UTF-8 counts as above U+007F
      {"\xC2\xA0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokenLooksUsable(c.token), c.usable) << "token: \"" << c.token << "\"";
  }
}

// Wrapping keeps the sentinel reachable, so ErrTokenNotFound wrapped twice still gives
// TOKEN_NOT_FOUND. An empty Error gives an empty code. ErrSecureStoreUnavailable, the
// untrusted-URL withholding error, and a new error that only shares a sentinel's text all give
// KEYCHAIN_ACCESS_DENIED.
TEST(AuthFailureCode, FirstMatchingValueDecidesThroughWrapping) {
  const Error wrappedTwice = Error::Wrap(Error::Wrap(ErrTokenNotFound, "inner"), "outer");
  const struct {
    const char* name;
    Error err;
    const char* code;
  } cases[] = {
      {"none", Error(), ""},
      {"not found", ErrTokenNotFound, "TOKEN_NOT_FOUND"},
      {"not found wrapped twice", wrappedTwice, "TOKEN_NOT_FOUND"},
      {"access denied", ErrKeychainAccessDenied, "KEYCHAIN_ACCESS_DENIED"},
      {"store unavailable wrapped", Error::Wrap(ErrSecureStoreUnavailable, "x: y"), "KEYCHAIN_ACCESS_DENIED"},
      {"empty or malformed", ErrTokenEmptyOrMalformed, "TOKEN_EMPTY_OR_MALFORMED"},
      {"invalid or expired", ErrTokenInvalidOrExpired, "TOKEN_INVALID_OR_EXPIRED"},
      {"network", Error::Wrap(ErrNetworkUnreachable, "dial"), "NETWORK_UNREACHABLE"},
      {"config", ErrConfigInvalid, "CONFIG_INVALID"},
      {"withheld", ErrTokenWithheldForUntrustedURL, "KEYCHAIN_ACCESS_DENIED"},
      {"plain text", Error::New("token not found"), "KEYCHAIN_ACCESS_DENIED"},
      {"denied wrapped twice", Error::Wrap(Error::Wrap(ErrKeychainAccessDenied, "a"), "b"), "KEYCHAIN_ACCESS_DENIED"},
  };
  for (const auto& c : cases) EXPECT_EQ(authFailureCode(c.err), c.code) << c.name;
}

// Names match exactly: a change of letter case or a trailing space, as in Local or "online ",
// gives empty strings for both the service and the target.
TEST(KeychainNames, PerNamespace) {
  const struct {
    std::string ns;
    const char* service;
    const char* target;
  } cases[] = {
      {"local", "Quellmarch CLI (local)", "Quellmarch CLI:local"},
      {"online", "Quellmarch CLI (online)", "Quellmarch CLI:online"},
      {"staging", "", ""},
      {"", "", ""},
      {"Local", "", ""},
      {"online ", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keychainServiceFor(c.ns), c.service) << c.ns;
    EXPECT_EQ(credentialTargetFor(c.ns), c.target) << c.ns;
  }
}

// The error text is the sentinel message, then a colon and the namespace in double quotes, with
// inner quotes and newlines escaped. For example, a"b plus a newline is shown as "a\"b\n". Load
// returns an empty value, and Save and Delete return the same error.
TEST(UnavailableStore, EveryOperationFailsWithTheReason) {
  const struct {
    std::string ns;
    const char* text;
  } cases[] = {
      {"Local", "secure token store unavailable: invalid token namespace \"Local\""},
      {"online ", "secure token store unavailable: invalid token namespace \"online \""},
      {"", "secure token store unavailable: invalid token namespace \"\""},
      {"a\"b\n", "secure token store unavailable: invalid token namespace \"a\\\"b\\n\""},
  };
  const Context ctx = Context::Background();
  for (const auto& c : cases) {
    auto store = NewDefaultTokenStore(c.ns);
    // ASSERT ends the whole test here, so a wrong store type never reaches the calls below.
    ASSERT_NE(dynamic_cast<UnavailableTokenStore*>(store.get()), nullptr) << c.ns;
    const Result<std::string> loaded = store->Load(ctx);
    EXPECT_EQ(loaded.value, "");
    EXPECT_TRUE(loaded.error.Is(ErrSecureStoreUnavailable));
    EXPECT_EQ(loaded.error.Text(), c.text);
    for (const Error& err : {store->Save(ctx, "good-token"), store->Delete(ctx)}) {
      EXPECT_TRUE(err.Is(ErrSecureStoreUnavailable));
      EXPECT_EQ(err.Text(), c.text);
    }
    // The unavailable store also implements DiagnosticTokenStore, and it reports no item, nothing
    // readable and the KEYCHAIN_ACCESS_DENIED code.
    auto* diagnostic = dynamic_cast<DiagnosticTokenStore*>(store.get());
    ASSERT_NE(diagnostic, nullptr);
    const TokenStoreDiagnostics d = diagnostic->Diagnostics(ctx);
    EXPECT_EQ(d.AuthStore, "unavailable");
    EXPECT_FALSE(d.KeychainItemExists);
    EXPECT_FALSE(d.KeychainReadable);
    EXPECT_EQ(d.FailureCode, "KEYCHAIN_ACCESS_DENIED");
  }
}

// With an empty reason the text is the bare sentinel message, with no colon and no quoted part,
// for all three operations.
TEST(UnavailableStore, EmptyReasonGivesTheBareValue) {
  UnavailableTokenStore store("");
  const Context ctx = Context::Background();
  const Error err = store.Load(ctx).error;
  EXPECT_TRUE(err.Is(ErrSecureStoreUnavailable));
  EXPECT_EQ(err.Text(), "secure token store unavailable");
  EXPECT_EQ(store.Save(ctx, "tok").Text(), "secure token store unavailable");
  EXPECT_EQ(store.Delete(ctx).Text(), "secure token store unavailable");
}

// The stores are only built here and no operation is called on them, so building a keychain store
// must not touch the keychain.
TEST(DefaultTokenStore, ValidNamespacesGetTheKeychainStoreWithoutRunningAnything) {
  for (const char* ns : {"local", "online"}) {
    auto store = NewDefaultTokenStore(ns);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(dynamic_cast<UnavailableTokenStore*>(store.get()), nullptr) << ns;
    EXPECT_NE(dynamic_cast<DiagnosticTokenStore*>(store.get()), nullptr) << ns;
  }
}

}  // namespace
}  // namespace quellmarch
