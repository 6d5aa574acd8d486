#include "NginxServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "FreePort.h"

namespace testing_support {
namespace {

constexpr int kStartAttempts = 5;
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStopLimit = std::chrono::seconds(3);

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// nginx takes a quoted string with backslash escapes.
std::string Quote(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

bool WaitForExit(pid_t pid, std::chrono::steady_clock::duration limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool NginxServer::Available() { return ::access(kBinary, X_OK) == 0; }

NginxServer::NginxServer(std::filesystem::path root) : root_(std::filesystem::absolute(root)) {
  for (const char* sub : {"logs", "body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    std::filesystem::create_directories(dir_.path() / sub);
  }
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (TryStart(FreeLoopbackPort())) return;
  }
  throw std::runtime_error("NginxServer: cannot start nginx: " + ErrorLog());
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() { Kill(); }

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> NginxServer::AccessLog() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(dir_.path() / "logs" / "access.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> NginxServer::AccessLog(size_t atLeast, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto lines = AccessLog();
  while (lines.size() < atLeast && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = AccessLog();
  }
  return lines;
}

std::string NginxServer::ErrorLog() const {
  return ReadFile(dir_.path() / "logs" / "error.log") + ReadFile(dir_.path() / "logs" / "stderr.log");
}

bool NginxServer::TryStart(int port) {
  if (port <= 0) return false;
  WriteConfig(port);
  pid_ = Spawn();
  if (pid_ < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // exited: most likely the port was taken
      pid_ = -1;
      return false;
    }
    if (PortAccepts(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Kill();
  return false;
}

void NginxServer::WriteConfig(int port) const {
  const auto& d = dir_.path();
  std::ofstream conf(d / "nginx.conf");
  conf << "daemon off;\n"
       << "master_process off;\n"
       << "worker_processes 1;\n"
       << "error_log " << Quote(d / "logs" / "error.log") << " warn;\n"
       << "pid " << Quote(d / "nginx.pid") << ";\n"
       << "events { worker_connections 1024; }\n"
       << "http {\n"
       << "  default_type application/octet-stream;\n"
       << "  types { text/plain txt; application/json json; }\n"
       << "  log_format probe '$connection $request_method $request_uri $status $body_bytes_sent \"$http_range\"';\n"
       << "  access_log " << Quote(d / "logs" / "access.log") << " probe;\n"
       << "  client_body_temp_path " << Quote(d / "body") << ";\n"
       << "  proxy_temp_path " << Quote(d / "proxy") << ";\n"
       << "  fastcgi_temp_path " << Quote(d / "fastcgi") << ";\n"
       << "  uwsgi_temp_path " << Quote(d / "uwsgi") << ";\n"
       << "  scgi_temp_path " << Quote(d / "scgi") << ";\n"
       << "  sendfile on;\n"
       << "  keepalive_requests 10000;\n"
       << "  server {\n"
       << "    listen 127.0.0.1:" << port << ";\n"
       << "    root " << Quote(root_) << ";\n"
       << "    location / { }\n"
       << "  }\n"
       << "}\n";
}

pid_t NginxServer::Spawn() const {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::string prefix = dir_.path().string() + "/";
  std::string conf = (dir_.path() / "nginx.conf").string();
  std::string errors = (dir_.path() / "logs" / "error.log").string();
  std::string stderrPath = (dir_.path() / "logs" / "stderr.log").string();
  const char* argv[] = {kBinary, "-p", prefix.c_str(), "-c", conf.c_str(), "-e", errors.c_str(), nullptr};
  pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: die with the test process, whatever ends it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::close_range(3, ~0u, 0);  // no test server socket may outlive its owner inside nginx
  ::execv(kBinary, const_cast<char* const*>(argv));
  ::_exit(127);
}

void NginxServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!WaitForExit(pid_, kStopLimit)) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_, kStopLimit);
  }
  pid_ = -1;
}

}  // namespace testing_support
