#pragma once
// Plain values shared by the HTTP client's request, its network-side transfer and their callers:
// the method, the result classes, what a request asks for and what an answer brought.
#include <cstdint>
#include <filesystem>
#include <memory>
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

class HttpSlots;

// What became of a body file that was to be moved into place once verified.
enum class BodyFileCheck {
  NotAsked,    // no move was asked for, or the transfer failed
  Moved,       // size and SHA-256 matched and the file is in place
  Mismatch,    // it arrived whole but with another size or SHA-256; it stays where it was written
  MoveFailed,  // it matched but could not be moved
};

// A verified move of a body file: when the transfer succeeds and the file has this size and
// SHA-256, the network thread renames it to target before the request ends.
struct BodyFileMove {
  std::filesystem::path target;  // empty: no move
  uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal
};

struct HttpRequestSettings {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  HttpHeaders headers;
  int timeoutSeconds = 0;  // whole request; 0 = none
  int stallSeconds = 0;    // fail when no byte arrives for this long; 0 = none
  long minBytesPerSecond = 0;  // fail when the average speed stays below this ...
  int minSpeedSeconds = 0;     // ... for this long; 0 = no minimum
  std::filesystem::path bodyFile;  // empty: the body is kept in memory
  bool resume = false;             // keep the file's bytes and ask for the rest with a Range header
  bool createNew = false;          // the file must not exist yet (created exclusively)
  unsigned digests = 0;            // DigestKind flags
  uint64_t memoryLimit = 64ull << 20;  // most body bytes kept in memory; a larger body fails
  BodyFileMove move;
  bool flushBody = false;  // a body file that arrived whole is on the disk before the request ends
  std::shared_ptr<HttpSlots> slots;  // null: starts at once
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
  BodyFileCheck fileCheck = BodyFileCheck::NotAsked;
  uint64_t fileSize = 0;  // size of the body file when the transfer ended
};

}  // namespace engine::net
