/*
 * Tests the auth token-store layer: the shape rule a token must pass, how errors map to failure
 * codes, the per-namespace keychain names, and which store the factory builds for a namespace. For
 * a namespace without keychain names, newDefaultTokenStore returns an UnavailableTokenStore. That
 * store fails every operation with one reason and reports fixed diagnostics, while "local" and
 * "online" get a diagnostic store of another type.
 */
#include <gtest/gtest.h>

#include "auth/auth_errors.h"
#include "auth/default_token_store.h"
#include "auth/keychain_names.h"
#include "auth/unavailable_token_store.h"

namespace quellmarch {
namespace {

TEST(TokenLooksUsable, ShapeRule) {
  // The rows fix the rule: a token is unusable when empty, when it starts or ends with any
  // whitespace, ASCII or Unicode, when it holds an ASCII space or control byte anywhere, or when
  // it begins with "bearer" and a space in any letter case. Bytes above U+007F inside are allowed.
  // The NUL row gets an explicit length of 4 because a plain literal would stop at the NUL and
  // leave the usable "to".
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

// Known error values map to their own codes however deeply wrapped, and an empty Error gives an
// empty code. Anything else falls back to KEYCHAIN_ACCESS_DENIED, including the store-unavailable
// and withheld errors. A fresh error whose text merely reads "token not found" also falls back, so
// matching goes by error identity, not message text.
TEST(AuthFailureCode, FirstMatchingValueDecidesThroughWrapping) {
  // Two wrap layers check that the lookup walks the whole chain rather than one level.
  const Error wrappedTwice = Error::wrap(Error::wrap(kErrTokenNotFound, "inner"), "outer");
  const struct {
    const char* name;
    Error err;
    const char* code;
  } cases[] = {
      {"none", Error(), ""},
      {"not found", kErrTokenNotFound, "TOKEN_NOT_FOUND"},
      {"not found wrapped twice", wrappedTwice, "TOKEN_NOT_FOUND"},
      {"access denied", kErrKeychainAccessDenied, "KEYCHAIN_ACCESS_DENIED"},
      {"store unavailable wrapped", Error::wrap(kErrSecureStoreUnavailable, "x: y"), "KEYCHAIN_ACCESS_DENIED"},
      {"empty or malformed", kErrTokenEmptyOrMalformed, "TOKEN_EMPTY_OR_MALFORMED"},
      {"invalid or expired", kErrTokenInvalidOrExpired, "TOKEN_INVALID_OR_EXPIRED"},
      {"network", Error::wrap(kErrNetworkUnreachable, "dial"), "NETWORK_UNREACHABLE"},
      {"config", kErrConfigInvalid, "CONFIG_INVALID"},
      {"withheld", kErrTokenWithheldForUntrustedUrl, "KEYCHAIN_ACCESS_DENIED"},
      {"plain text", Error::make("token not found"), "KEYCHAIN_ACCESS_DENIED"},
      {"denied wrapped twice", Error::wrap(Error::wrap(kErrKeychainAccessDenied, "a"), "b"), "KEYCHAIN_ACCESS_DENIED"},
  };
  for (const auto& c : cases) EXPECT_EQ(authFailureCode(c.err), c.code) << c.name;
}

// Only the exact strings "local" and "online" have names; any other namespace, including another
// letter case or a trailing space, yields empty service and target strings.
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

// An invalid namespace gives a store whose reason embeds that namespace in quotes, with quote and
// newline escaped as the last row shows. load, save and deleteToken all return that same error,
// and load leaves its value empty.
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
  const Context ctx = Context::background();
  for (const auto& c : cases) {
    auto store = newDefaultTokenStore(c.ns);
    ASSERT_NE(dynamic_cast<UnavailableTokenStore*>(store.get()), nullptr) << c.ns;
    const Result<std::string> loaded = store->load(ctx);
    EXPECT_EQ(loaded.value, "");
    EXPECT_TRUE(loaded.error.is(kErrSecureStoreUnavailable));
    EXPECT_EQ(loaded.error.text(), c.text);
    // save and deleteToken are both called while the list is built, before the loop checks either
    // result.
    for (const Error& err : {store->save(ctx, "good-token"), store->deleteToken(ctx)}) {
      EXPECT_TRUE(err.is(kErrSecureStoreUnavailable));
      EXPECT_EQ(err.text(), c.text);
    }
    // The unavailable store still answers diagnostics, reporting no item, nothing readable and the
    // same code authFailureCode gives for the unavailable error.
    auto* diagnostic = dynamic_cast<DiagnosticTokenStore*>(store.get());
    ASSERT_NE(diagnostic, nullptr);
    const TokenStoreDiagnostics d = diagnostic->diagnostics(ctx);
    EXPECT_EQ(d.authStore, "unavailable");
    EXPECT_FALSE(d.keychainItemExists);
    EXPECT_FALSE(d.keychainReadable);
    EXPECT_EQ(d.failureCode, "KEYCHAIN_ACCESS_DENIED");
  }
}

// With an empty reason the text is just the bare error value, with no colon or quoted part.
TEST(UnavailableStore, EmptyReasonGivesTheBareValue) {
  UnavailableTokenStore store("");
  const Context ctx = Context::background();
  const Error err = store.load(ctx).error;
  EXPECT_TRUE(err.is(kErrSecureStoreUnavailable));
  EXPECT_EQ(err.text(), "secure token store unavailable");
  EXPECT_EQ(store.save(ctx, "tok").text(), "secure token store unavailable");
  EXPECT_EQ(store.deleteToken(ctx).text(), "secure token store unavailable");
}

// Only construction is exercised: each store is checked by its type, and no method on it is
// called.
TEST(DefaultTokenStore, ValidNamespacesGetTheKeychainStoreWithoutRunningAnything) {
  for (const char* ns : {"local", "online"}) {
    auto store = newDefaultTokenStore(ns);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(dynamic_cast<UnavailableTokenStore*>(store.get()), nullptr) << ns;
    EXPECT_NE(dynamic_cast<DiagnosticTokenStore*>(store.get()), nullptr) << ns;
  }
}

}  // namespace
}  // namespace quellmarch
