/*
 * Scriptable fakes: the token store records calls and lets a scripted error win; the HTTP fake
 * answers queued replies in order and records every request.
 */
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <new>

#include "http/default_http_client.h"

namespace quellmarch::test {

Error FakeTokenStore::deleteToken(const Context&) {
  ++deleteCalls;
  // A failed delete leaves the token in place, so a later load still returns it.
  if (deleteError.ok()) token.clear();
  return deleteError;
}

Result<std::string> FakeTokenStore::load(const Context&) {
  ++loadCalls;
  if (loadError.failed()) return loadError;
  return token;
}

Error FakeTokenStore::save(const Context&, const std::string& value) {
  // Every attempted value is recorded, including ones whose save is scripted to fail.
  saved.push_back(value);
  if (saveError.ok()) token = value;
  return saveError;
}

void FakeHttpDoer::answer(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  answers.emplace_back(std::move(response));
}

void FakeHttpDoer::fail(const std::string& message) { answers.emplace_back(Error::make(message)); }

namespace {

// A sentinel error; doRequest recognises it with is() and turns it into a thrown std::bad_alloc.
const Error kOutOfMemory = Error::make("scripted: out of memory");

}  // namespace

Result<HttpResponse> outOfMemoryAnswer() { return kOutOfMemory; }

void OutOfMemoryWriter::write(std::string_view bytes) {
  // The count rises before the check, so with room 2 the third write throws; that write is counted
  // but writes nothing to text.
  if (++calls > room_) throw std::bad_alloc();
  text += bytes;
}

Result<HttpResponse> FakeHttpDoer::doRequest(const HttpRequest& request) {
  // The request is recorded even when no answer is left, so tests can still inspect what went out.
  requests.push_back(request);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected request: " << request.method << " " << request.url;
    return Error::make("no scripted answer");
  }
  // Answers are consumed first-in, first-out, one per request.
  Result<HttpResponse> answer = std::move(answers.front());
  answers.pop_front();
  if (answer.error.is(kOutOfMemory)) throw std::bad_alloc();
  return answer;
}

// Saves the current process-wide client so the destructor can restore it, undoing the swap even
// when a test fails.
ScopedHttpClient::ScopedHttpClient(std::shared_ptr<HttpDoer> client) : saved_(defaultHttpClient) {
  defaultHttpClient = std::move(client);
}

ScopedHttpClient::~ScopedHttpClient() { defaultHttpClient = saved_; }

}  // namespace quellmarch::test
