#pragma once
// Shared ground of the HTTP client tests: a client of the test's own (its own network thread), a
// temporary folder, deterministic file contents and a bounded frame-style pump loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "support/TestBytes.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/StreamDigest.h"

namespace net_test {

using engine::net::DigestMd5;
using engine::net::DigestSha256;
using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResult;
using namespace std::chrono_literals;

class HttpTestBase : public ::testing::Test {
 protected:
  static std::string Pattern(size_t size, uint32_t seed) { return testing_support::Pattern(size, seed); }

  static std::string Sha256Of(const std::string& bytes) {
    engine::net::StreamDigest digest(DigestSha256);
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex(DigestSha256);
  }

  static std::string Md5Of(const std::string& bytes) {
    engine::net::StreamDigest digest(DigestMd5);
    digest.Update(bytes.data(), bytes.size());
    return digest.FinishHex(DigestMd5);
  }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Byte-for-byte equality that reports sizes and the first difference instead of the bytes.
  static ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << ", first difference at " << at;
  }

  // Runs frames (Pump, then a short sleep) until the request is done or the limit passes.
  bool PumpUntilDone(HttpRequest& request, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.IsDone()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      client.Pump();
      if (!request.IsDone()) std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  std::unique_ptr<HttpRequest> Fetch(const std::string& url) {
    auto request = HttpRequest::Get(url);
    request->SetTimeout(10);
    return request;
  }

  HttpClient client;
  testing_support::TempDir dir;
};

}  // namespace net_test
