// libcurl, loaded when the first request is made. Most commands send no
// request at all (version, help, config, auth status), and loading libcurl
// with the thirty libraries it needs (TLS, Kerberos, LDAP, ...) is most of
// what starting the program would otherwise cost. The functions below are the
// libcurl functions the client calls, each passing its call on to the loaded
// library; the build links no libcurl (see CMakeLists.txt).
//
// When the library cannot be loaded every function fails the way libcurl
// reports a failure, so a request fails to send and nothing else changes.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

struct CurlLibrary {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  void (*easyReset)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easyPerform)(CURL*);
  const char* (*easyStrerror)(CURLcode);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
  CURLU* (*url)();
  void (*urlCleanup)(CURLU*);
  CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

CurlLibrary Load() {
  CurlLibrary lib{};
  void* handle = dlopen(QUELLMARCH_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return lib;
  const bool complete =
      Resolve(handle, "curl_global_init", lib.globalInit) && Resolve(handle, "curl_easy_init", lib.easyInit) &&
      Resolve(handle, "curl_easy_cleanup", lib.easyCleanup) && Resolve(handle, "curl_easy_reset", lib.easyReset) &&
      Resolve(handle, "curl_easy_setopt", lib.easySetopt) && Resolve(handle, "curl_easy_getinfo", lib.easyGetinfo) &&
      Resolve(handle, "curl_easy_perform", lib.easyPerform) &&
      Resolve(handle, "curl_easy_strerror", lib.easyStrerror) &&
      Resolve(handle, "curl_slist_append", lib.slistAppend) &&
      Resolve(handle, "curl_slist_free_all", lib.slistFreeAll) && Resolve(handle, "curl_url", lib.url) &&
      Resolve(handle, "curl_url_cleanup", lib.urlCleanup) && Resolve(handle, "curl_url_set", lib.urlSet) &&
      Resolve(handle, "curl_url_get", lib.urlGet) && Resolve(handle, "curl_free", lib.free);
  // A library without every function is not used at all; it stays loaded,
  // as a loaded library always does here.
  return complete ? lib : CurlLibrary{};
}

/// The library, loaded on first use; its functions are null when it could not be.
const CurlLibrary& Curl() {
  static const CurlLibrary lib = Load();
  return lib;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  return Curl().globalInit != nullptr ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() { return Curl().easyInit != nullptr ? Curl().easyInit() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
  if (Curl().easyCleanup != nullptr) Curl().easyCleanup(handle);
}

void curl_easy_reset(CURL* handle) {
  if (Curl().easyReset != nullptr) Curl().easyReset(handle);
}

// The name in parentheses: curl.h defines a type-checking macro of it.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
  if (Curl().easySetopt == nullptr) return CURLE_FAILED_INIT;
  // The option's number tells the type of its one argument, as libcurl
  // itself reads it.
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = Curl().easySetopt(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = Curl().easySetopt(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    code = Curl().easySetopt(handle, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = Curl().easySetopt(handle, option, va_arg(args, curl_off_t));
  } else {
    code = Curl().easySetopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
  if (Curl().easyGetinfo == nullptr) return CURLE_FAILED_INIT;
  // Every piece of information is asked for with a pointer to its place.
  va_list args;
  va_start(args, info);
  const CURLcode code = Curl().easyGetinfo(handle, info, va_arg(args, void*));
  va_end(args);
  return code;
}

CURLcode curl_easy_perform(CURL* handle) {
  return Curl().easyPerform != nullptr ? Curl().easyPerform(handle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  return Curl().easyStrerror != nullptr ? Curl().easyStrerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Curl().slistAppend != nullptr ? Curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (Curl().slistFreeAll != nullptr) Curl().slistFreeAll(list);
}

CURLU* curl_url() { return Curl().url != nullptr ? Curl().url() : nullptr; }

void curl_url_cleanup(CURLU* handle) {
  if (Curl().urlCleanup != nullptr) Curl().urlCleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  return Curl().urlSet != nullptr ? Curl().urlSet(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  return Curl().urlGet != nullptr ? Curl().urlGet(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* p) {
  if (Curl().free != nullptr) Curl().free(p);
}

}  // extern "C"
