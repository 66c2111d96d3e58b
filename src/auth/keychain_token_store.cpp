/*
 * Keeps the token in the keychain by running the `security` tool through the store's runner, one
 * run per operation. `save` passes a command on standard input, `load` reads the password, and
 * `deleteToken` removes the item. `diagnostics` probes for the item and then loads it, so the
 * doctor can tell a missing item from one that cannot be read. Failed reads are turned into the
 * shared error values by `classifyKeychainReadError`, whose result `authFailureCode` turns into a
 * diagnosis code.
 */
#include "auth/keychain_token_store.h"

#include "auth/auth_errors.h"
#include "auth/keychain_names.h"
#include "platform/captured_process.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

/// A word of the tool's interactive command language: double-quoted, with a
/// backslash before a double quote or a backslash.
std::string commandWord(const std::string& text) {
  std::string word = "\"";
  for (char c : text) {
    // Escaping only these two keeps the word one quoted unit: for a service named a"b the word is
    // "a\"b".
    if (c == '"' || c == '\\') word.push_back('\\');
    word.push_back(c);
  }
  word.push_back('"');
  return word;
}

std::string lowerHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first, so the byte 0x4A gives "4a".
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

}  // namespace

Result<std::string> defaultSecurityRunner(const Context& ctx, const std::vector<std::string>& args,
                                          const std::optional<std::string>& input) {
  return runCaptured(ctx, "security", args, input);
}

Error classifyKeychainReadError(const std::string& output, const Error& runError) {
  // Output and error text are searched together and lower-cased, so matching ignores case and
  // either source can show that the item is missing.
  const std::string text = lowerCaseText(trimWhiteSpace(output + " " + runError.text()));
  for (const char* missing : {"could not be found", "not found", "no such keychain item"}) {
    // Any text containing "not found", whatever produced it, counts as a missing token.
    if (text.find(missing) != std::string::npos) return kErrTokenNotFound;
  }
  return kErrKeychainAccessDenied;
}

KeychainTokenStore::KeychainTokenStore(std::string service, std::string account, SecurityRunner runner)
    : service_(std::move(service)), account_(std::move(account)), runner_(std::move(runner)) {}

Error KeychainTokenStore::save(const Context& ctx, const std::string& token) {
  // The shape check comes before any run, so a malformed token never reaches the tool.
  if (!tokenLooksUsable(token)) return kErrTokenEmptyOrMalformed;
  // The token goes to the tool's standard input, hex-encoded, never onto its
  // command line, where every local user could read it in the process list.
  const std::string command = "add-generic-password -U -s " + commandWord(service_) + " -a " +
                              commandWord(account_) + " -X " + lowerHex(token) + "\n";
  // `-i` makes the tool read its command from standard input; `-U` in the command updates an item
  // that already exists instead of failing, and `-X` takes the password as hex.
  const Result<std::string> run = runner_(ctx, {"-i"}, command);
  if (run.ok()) return {};
  return Error::wrap(run.error,
                     "save token to keychain: " + run.error.text() + ": " + trimWhiteSpace(run.value));
}

Result<std::string> KeychainTokenStore::load(const Context& ctx) {
  const Result<std::string> run =
      runner_(ctx, {"find-generic-password", "-s", service_, "-a", account_, "-w"}, std::nullopt);
  if (!run.ok()) return classifyKeychainReadError(run.value, run.error);
  // Trimming drops the line end of the tool's output; the shape check again keeps a malformed
  // stored value from being returned as a token.
  std::string token = trimWhiteSpace(run.value);
  if (!tokenLooksUsable(token)) return kErrTokenEmptyOrMalformed;
  return token;
}

TokenStoreDiagnostics KeychainTokenStore::diagnostics(const Context& ctx) {
  TokenStoreDiagnostics d;
  d.authStore = "keychain";
  const Result<std::string> probe =
      runner_(ctx, {"find-generic-password", "-s", service_, "-a", account_}, std::nullopt);
  if (!probe.ok()) {
    d.failureCode = authFailureCode(classifyKeychainReadError(probe.value, probe.error));
    return d;
  }
  d.keychainItemExists = true;
  const Result<std::string> loaded = load(ctx);
  if (!loaded.ok()) {
    d.failureCode = authFailureCode(loaded.error);
    return d;
  }
  d.keychainReadable = true;
  return d;
}

Error KeychainTokenStore::deleteToken(const Context& ctx) {
  const Result<std::string> run =
      runner_(ctx, {"delete-generic-password", "-s", service_, "-a", account_}, std::nullopt);
  if (run.ok()) return {};
  // Only the tool's own wording, exactly as written, means there was nothing
  // to delete; a missing tool must not pass for a removed token.
  if (run.value.find("could not be found") != std::string::npos) return {};
  return Error::wrap(run.error,
                     "delete token from keychain: " + run.error.text() + ": " + trimWhiteSpace(run.value));
}

std::unique_ptr<TokenStore> newPlatformTokenStore(const Environment& tokenNamespace) {
  // For a namespace other than "local" or "online", `keychainServiceFor` gives an empty service
  // name.
  return std::make_unique<KeychainTokenStore>(keychainServiceFor(tokenNamespace), kKeychainAccount,
                                              defaultSecurityRunner);
}

}  // namespace quellmarch
