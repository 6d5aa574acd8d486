// Each request: log it, take the fault that applies (per path first, then global; counted down
// when limited), wait out its delay, then either reset the connection, answer the fault's status,
// or serve the file (whole, or the single span of its Range) through a content provider that can
// stop early (truncation) or hold the connection without sending more (stall). Ranges are resolved
// here rather than by the library, so a fault can also answer a Range request with the whole file.
#include "FaultServer.h"

#include <httplib.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/net/ByteRange.h"

namespace testing_support {

namespace {

using engine::net::ByteRange;
using engine::net::ResolvedRange;

constexpr int kListenBacklog = 256;
constexpr int kWorkerThreads = 64;        // room for 30+ parallel downloads on kept-alive connections
constexpr int kStallLimitMs = 60 * 1000;  // a stall ends by itself at the latest after this

int LocalPort(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.sin6_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.sin6_family == AF_INET6) return ntohs(address.sin6_port);
  return -1;
}

int PeerPort(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.sin6_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.sin6_family == AF_INET6) return ntohs(address.sin6_port);
  return -1;
}

// The library hands handlers no socket, so connections are found among our open descriptors by
// their ports. peerPort -1 matches every accepted connection of the server.
template <class Action>
void ForEachConnection(int localPort, int peerPort, Action action) {
  // One walk at a time. The library closes a reset connection where the thread sanitizer cannot
  // see it, and another handler's listing may get the same descriptor number at once: walking in
  // turn orders the reset before the reuse.
  static std::mutex walking;
  std::lock_guard<std::mutex> lock(walking);
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return;
  std::vector<int> fds;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  for (int fd : fds) {
    if (LocalPort(fd) != localPort) continue;
    int peer = PeerPort(fd);
    if (peer < 0 || (peerPort >= 0 && peer != peerPort)) continue;
    action(fd);
  }
}

// Disconnecting a TCP socket by connecting it to AF_UNSPEC sends a reset at once, while the
// descriptor stays the library's to close.
void ResetConnection(int fd) {
  sockaddr address{};
  address.sa_family = AF_UNSPEC;
  ::connect(fd, &address, sizeof address);
}

bool HasDotDot(const std::string& path) {
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part == "..") return true;
  }
  return false;
}

std::string ContentType(const std::string& path) {
  auto dot = path.rfind('.');
  if (dot != std::string::npos && path.substr(dot) == ".txt") return "text/plain";
  if (dot != std::string::npos && path.substr(dot) == ".json") return "application/json";
  return "application/octet-stream";
}

// The library listens with a backlog of 5: thirty clients connecting at once would lose SYNs and
// wait a second for their retransmission. Listening again on the socket raises the backlog.
class WideServer : public httplib::Server {
 public:
  void WidenBacklog() { ::listen(svr_sock_, kListenBacklog); }
};

// A fault with one field set.
template <class Value>
Fault With(Value Fault::*field, Value value) {
  Fault fault;
  fault.*field = value;
  return fault;
}

}  // namespace

Fault Fault::Status(int status) { return With(&Fault::status, status); }
Fault Fault::Reset() { return With(&Fault::reset, true); }
Fault Fault::Delay(int milliseconds) { return With(&Fault::delayMs, milliseconds); }
Fault Fault::TruncateAt(int64_t bytes) { return With(&Fault::truncateAt, bytes); }
Fault Fault::StallAt(int64_t bytes) { return With(&Fault::stallAt, bytes); }

FaultServer::FaultServer() = default;

FaultServer::~FaultServer() { Stop(); }

void FaultServer::Start(int port) {
  if (server_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  auto server = std::make_unique<WideServer>();
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server->set_keep_alive_timeout(2);
  server->set_keep_alive_max_count(1000);
  server->set_read_timeout(5);
  server->set_write_timeout(5);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  server->Get(".*", handler);
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) throw std::runtime_error("FaultServer: cannot listen on 127.0.0.1");
  server->WidenBacklog();
  port_ = port;
  server_ = std::move(server);
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so a quick Stop must not come before it.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void FaultServer::Stop() {
  if (!server_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  server_->stop();
  // Kept-alive connections would hold their worker threads until the keep-alive time runs out.
  CloseConnections();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

void FaultServer::Restart() {
  int port = port_;
  Stop();
  Start(port);
}

std::string FaultServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void FaultServer::AddFile(std::string path, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[std::move(path)] = std::move(bytes);
}

void FaultServer::ServeFolder(std::filesystem::path root) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = std::move(root);
}

void FaultServer::SetFault(std::string path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[std::move(path)] = fault;
}

void FaultServer::SetGlobalFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  globalFault_ = fault;
  hasGlobalFault_ = true;
}

void FaultServer::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  hasGlobalFault_ = false;
}

std::vector<LoggedRequest> FaultServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

size_t FaultServer::CountRequests(std::string_view path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t count = 0;
  for (const auto& entry : log_) {
    std::string_view target = entry.target;
    if (target.substr(0, target.find('?')) == path) ++count;
  }
  return count;
}

void FaultServer::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

bool FaultServer::TakeFault(const std::string& path, Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  Fault* found = nullptr;
  auto it = faults_.find(path);
  if (it != faults_.end()) {
    found = &it->second;
  } else if (hasGlobalFault_) {
    found = &globalFault_;
  }
  if (!found || found->times == 0) return false;
  if (found->times > 0) --found->times;
  fault = *found;
  return true;
}

bool FaultServer::FindFile(const std::string& path, std::string& bytes) const {
  std::filesystem::path folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    if (it != files_.end()) {
      bytes = it->second;
      return true;
    }
    folder = folder_;
  }
  if (folder.empty() || path.empty() || path[0] != '/' || HasDotDot(path)) return false;
  std::ifstream in(folder / path.substr(1), std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return std::filesystem::is_regular_file(folder / path.substr(1));
}

// True when the wait ran its full time, false when the server is stopping.
bool FaultServer::WaitOrStop(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return stopping_; });
}

bool FaultServer::Gather(int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++gathered_;
  stopSignal_.notify_all();
  return stopSignal_.wait_for(lock, std::chrono::seconds(5), [&] { return gathered_ >= count && !stopping_; });
}

void FaultServer::CloseConnections() {
  ForEachConnection(port_, -1, [](int fd) { ::shutdown(fd, SHUT_RDWR); });
}

void FaultServer::Handle(const httplib::Request& request, httplib::Response& response) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back({request.method, request.target, request.get_header_value("Range")});
  }
  // Ranges are answered below; keep the library from applying them a second time.
  const_cast<httplib::Request&>(request).ranges.clear();

  Fault fault;
  bool faulty = TakeFault(request.path, fault);
  if (faulty && fault.delayMs > 0 && !WaitOrStop(fault.delayMs)) {
    response.status = 503;
    return;
  }
  if (faulty && fault.gather > 0 && !Gather(fault.gather)) {
    response.status = 503;
    response.set_content("not gathered\n", "text/plain");
    return;
  }
  if (faulty && fault.reset) {
    ForEachConnection(port_, request.remote_port, ResetConnection);
    response.status = 500;
    return;
  }
  if (faulty && !fault.redirectTo.empty()) {
    response.set_redirect(fault.redirectTo, 302);
    return;
  }
  if (faulty && fault.status > 0) {
    response.status = fault.status;
    response.set_content("fault " + std::to_string(fault.status) + "\n", "text/plain");
    return;
  }
  std::string file;
  if (!FindFile(request.path, file)) {
    response.status = 404;
    response.set_content("not found\n", "text/plain");
    return;
  }

  ByteRange span{0, file.empty() ? 0 : file.size() - 1};
  response.status = 200;
  std::string range = request.get_header_value("Range");
  if (!range.empty() && !(faulty && fault.ignoreRange)) {
    ResolvedRange resolved = ByteRange::Resolve(range, file.size());
    if (resolved.kind == ResolvedRange::Kind::Unsatisfiable) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(file.size()));
      return;
    }
    if (resolved.kind == ResolvedRange::Kind::Partial) {
      span = resolved.range;
      if (faulty && fault.rangeFrom >= 0 && static_cast<uint64_t>(fault.rangeFrom) <= span.last) {
        span.first = static_cast<uint64_t>(fault.rangeFrom);
      }
      response.status = 206;
      response.set_header("Content-Range", span.ContentRange(file.size()));
    }
  }
  std::string body = file.empty() ? std::string() : file.substr(span.first, span.Length());
  if (faulty && fault.corruptAt >= 0) {
    uint64_t at = static_cast<uint64_t>(fault.corruptAt);
    if (at >= span.first && at - span.first < body.size()) body[at - span.first] ^= 0x5a;
  }
  std::string type = ContentType(request.path);
  if (faulty && fault.trickleMs >= 0) {
    auto shared = std::make_shared<std::string>(std::move(body));
    const int pause = fault.trickleMs;
    response.set_content_provider(shared->size(), type, [this, shared, pause](size_t offset, size_t, httplib::DataSink& sink) {
      if (!WaitOrStop(pause)) return false;
      sink.write(shared->data() + offset, 1);
      return true;
    });
    return;
  }
  if (!faulty || (fault.truncateAt < 0 && fault.stallAt < 0)) {
    response.set_content(body, type);
    return;
  }

  // Truncation and stalls: promise the whole body, send only its start.
  size_t sendBytes = static_cast<size_t>(fault.truncateAt >= 0 ? fault.truncateAt : fault.stallAt);
  if (sendBytes > body.size()) sendBytes = body.size();
  bool stall = fault.truncateAt < 0;
  auto shared = std::make_shared<std::string>(std::move(body));
  response.set_content_provider(
      shared->size(), type, [this, shared, sendBytes, stall](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset < sendBytes) {
          sink.write(shared->data() + offset, sendBytes - offset);
          return true;
        }
        if (stall) {
          for (int waited = 0; waited < kStallLimitMs && sink.is_writable(); waited += 20) {
            if (!WaitOrStop(20)) break;
          }
        }
        return false;  // closes the connection short of the promised length
      });
}

}  // namespace testing_support
