// Request flow: resolve the decoded path below the root (refusing "..", NUL bytes and anything
// whose real path lies outside), then answer the whole file or the single span of its Range from
// a content provider that reads the file in pieces, so large files are never held in memory. With
// an access log, each answer adds its line once it is over.
#include "StaticServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

#include "engine/net/ByteRange.h"

namespace {

using engine::net::ByteRange;
using engine::net::ResolvedRange;

constexpr int kListenBacklog = 256;
constexpr int kWorkerThreads = 64;  // kept-alive connections each hold a worker
constexpr size_t kChunk = 64 * 1024;

// The library listens with a backlog of 5, too little for 30 downloads starting together.
class WideServer : public httplib::Server {
 public:
  void WidenBacklog() { ::listen(svr_sock_, kListenBacklog); }
};

bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::string ContentType(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (ext == ".txt" || ext == ".version") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".html") return "text/html; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

StaticServer::StaticServer(std::filesystem::path root) {
  std::error_code ec;
  root_ = std::filesystem::canonical(root, ec);
  if (ec) root_ = std::filesystem::absolute(root);
}

StaticServer::~StaticServer() = default;

int StaticServer::Bind(const std::string& host, int port) {
  auto server = std::make_unique<WideServer>();
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server->set_keep_alive_timeout(5);
  server->set_keep_alive_max_count(1000);
  // An answer goes out as a header write and a body write. Held back until the first is
  // acknowledged, the second waits for the client's delayed acknowledgement, some 40 ms, on every
  // answer after the first on a kept-alive connection. Accepted sockets take the option on.
  server->set_tcp_nodelay(true);
  server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  });
  if (port == 0) {
    port = server->bind_to_any_port(host);
  } else if (!server->bind_to_port(host, port)) {
    port = -1;
  }
  if (port <= 0) return -1;
  server->WidenBacklog();
  server_ = std::move(server);
  return port;
}

void StaticServer::Run() {
  if (server_) server_->listen_after_bind();
}

void StaticServer::Stop() {
  if (server_) server_->stop();
}

std::filesystem::path StaticServer::Resolve(const std::string& requestPath, bool* refused) const {
  *refused = false;
  if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\0') != std::string::npos ||
      requestPath.find('\\') != std::string::npos) {
    *refused = true;
    return {};
  }
  std::stringstream parts(requestPath.substr(1));
  std::filesystem::path relative;
  for (std::string part; std::getline(parts, part, '/');) {
    if (part == "..") {
      *refused = true;
      return {};
    }
    if (!part.empty() && part != ".") relative /= part;
  }
  if (relative.empty()) return {};
  std::error_code ec;
  auto real = std::filesystem::canonical(root_ / relative, ec);
  if (ec) return {};
  if (!Inside(real, root_)) {  // a symbolic link pointing out of the root
    *refused = true;
    return {};
  }
  if (!std::filesystem::is_regular_file(real, ec)) return {};
  return real;
}

void StaticServer::Handle(const httplib::Request& request, httplib::Response& response) const {
  const AccessLog::Clock::time_point arrived = AccessLog::Clock::now();
  if (Answer(request, response, arrived) || !accessLog_) return;
  const uint64_t bytes = request.method == "HEAD" ? 0 : response.body.size();
  accessLog_->Write(arrived, request.method, request.path, response.status, bytes);
}

bool StaticServer::Answer(const httplib::Request& request, httplib::Response& response,
                          AccessLog::Clock::time_point arrived) const {
  // Ranges are answered here; keep the library from applying them a second time.
  const_cast<httplib::Request&>(request).ranges.clear();
  bool refused = false;
  std::filesystem::path file = Resolve(request.path, &refused);
  if (file.empty()) {
    response.status = refused ? 403 : 404;
    response.set_content(refused ? "forbidden\n" : "not found\n", "text/plain");
    return false;
  }
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    response.status = 404;
    response.set_content("not found\n", "text/plain");
    return false;
  }
  ByteRange span{0, size == 0 ? 0 : size - 1};
  response.status = 200;
  response.set_header("Accept-Ranges", "bytes");
  ResolvedRange resolved = ByteRange::Resolve(request.get_header_value("Range"), size);
  if (resolved.kind == ResolvedRange::Kind::Unsatisfiable) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return false;
  }
  if (resolved.kind == ResolvedRange::Kind::Partial) {
    span = resolved.range;
    response.status = 206;
    response.set_header("Content-Range", span.ContentRange(size));
  }
  if (size == 0) {
    response.set_content("", ContentType(file));
    return false;
  }
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  auto sent = std::make_shared<uint64_t>(0);
  uint64_t first = span.first;
  // The library calls the releaser once the answer is over (also when it ended early), so the
  // access line tells the bytes that really went out.
  httplib::ContentProviderResourceReleaser logLine;
  if (accessLog_) {
    logLine = [log = accessLog_, arrived, method = request.method, path = request.path,
               status = response.status, sent](bool) { log->Write(arrived, method, path, status, *sent); };
  }
  response.set_content_provider(
      span.Length(), ContentType(file),
      [in, first, sent](size_t offset, size_t length, httplib::DataSink& sink) {
        char buffer[kChunk];
        size_t want = length < kChunk ? length : kChunk;
        in->seekg(static_cast<std::streamoff>(first + offset));
        in->read(buffer, static_cast<std::streamsize>(want));
        std::streamsize got = in->gcount();
        if (got <= 0) return false;  // the file shrank under us: end the answer short
        if (!sink.write(buffer, static_cast<size_t>(got))) return false;
        *sent += static_cast<uint64_t>(got);
        return true;
      },
      std::move(logLine));
  return true;
}
