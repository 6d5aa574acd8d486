#pragma once
// Plain values shared by the HTTP client's request, its network-side transfer and their callers:
// the method, the result classes, what a request asks for and what an answer brought.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

enum class HttpMethod { Get, Head };

enum class HttpResult {
  InProgress,           // not finished (or never sent)
  Success,              // an answer below 400 arrived whole and was stored
  ConnectionError,      // no usable answer: refused, reset, timed out, stalled, aborted, bad address
  ProtocolError,        // the server answered with a status of 400 or more
  DataProcessingError,  // the answer could not be taken: truncated body, file open or write failure
};

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
std::string_view HttpResultName(HttpResult result);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestSettings {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  HttpHeaders headers;
  int timeoutSeconds = 0;  // whole request; 0 = none
  int stallSeconds = 0;    // fail when no byte arrives for this long; 0 = none
  std::filesystem::path bodyFile;  // empty: the body is kept in memory
  bool resume = false;             // keep the file's bytes and ask for the rest with a Range header
  unsigned digests = 0;            // DigestKind flags
  uint64_t memoryLimit = 64ull << 20;  // most body bytes kept in memory; a larger body fails
};

struct HttpOutcome {
  HttpResult result = HttpResult::InProgress;
  long code = 0;
  std::string error;
  std::string body;
  std::string sha256;
  std::string md5;
  HttpHeaders headers;  // of the final answer; names in lower case
  uint64_t received = 0;
  int64_t expected = -1;
  uint64_t resumed = 0;
};

}  // namespace engine::net
