#include "support/fakes.h"

#include <gtest/gtest.h>

#include <new>

#include "http/default_http_client.h"

namespace quellmarch::test {

Error FakeTokenStore::Delete(const Context&) {
  ++deleteCalls;
  if (!deleteError) token.clear();
  return deleteError;
}

Result<std::string> FakeTokenStore::Load(const Context&) {
  ++loadCalls;
  if (loadError) return loadError;
  return token;
}

Error FakeTokenStore::Save(const Context&, const std::string& value) {
  saved.push_back(value);
  if (!saveError) token = value;
  return saveError;
}

void FakeHttpDoer::Answer(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  answers.emplace_back(std::move(response));
}

void FakeHttpDoer::Fail(const std::string& message) { answers.emplace_back(Error::New(message)); }

namespace {

const Error kOutOfMemory = Error::New("scripted: out of memory");

}  // namespace

Result<HttpResponse> OutOfMemoryAnswer() { return kOutOfMemory; }

void OutOfMemoryWriter::Write(std::string_view bytes) {
  if (++calls > room_) throw std::bad_alloc();
  text += bytes;
}

Result<HttpResponse> FakeHttpDoer::Do(const HttpRequest& request) {
  requests.push_back(request);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected request: " << request.method << " " << request.url;
    return Error::New("no scripted answer");
  }
  Result<HttpResponse> answer = std::move(answers.front());
  answers.pop_front();
  if (answer.error.Is(kOutOfMemory)) throw std::bad_alloc();
  return answer;
}

ScopedHttpClient::ScopedHttpClient(std::shared_ptr<HttpDoer> client) : saved_(defaultHTTPClient) {
  defaultHTTPClient = std::move(client);
}

ScopedHttpClient::~ScopedHttpClient() { defaultHTTPClient = saved_; }

}  // namespace quellmarch::test
