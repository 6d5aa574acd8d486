/*
 * Runs one nginx process over a given folder. The constructor prepares the working folders and,
 * for Https, a certificate, then tries up to five ports until a start succeeds. Each attempt
 * writes the configuration for its port, launches nginx and polls until the port accepts a
 * connection. Logs are read from disk again on each call, so they show what has been written so
 * far.
 */
#include "NginxServer.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "FreePort.h"

namespace testing_support {
namespace {

// Another process can take the port between its choice and nginx's bind, so each retry asks for a
// new one.
constexpr int kStartAttempts = 5;
constexpr auto kStartLimit = std::chrono::seconds(5);

// A file that cannot be opened gives an empty string, so a log can be asked for before it exists.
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

}  // namespace

bool NginxServer::Available() { return ::access(kBinary, X_OK) == 0; }

// The root is made absolute because nginx resolves a relative one against its -p folder, which
// here is the temporary folder and not the test's working directory.
NginxServer::NginxServer(std::filesystem::path root, Scheme scheme)
    : root_(std::filesystem::absolute(root)), scheme_(scheme) {
  // The logs folder has to exist before openssl or nginx starts, since their output goes there.
  // The others are named in the configuration as nginx's temporary paths.
  for (const char* sub : {"logs", "body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    std::filesystem::create_directories(dir_.path() / sub);
  }
  // Done before the first start, because the Https configuration names both files and nginx does
  // not start without them.
  if (scheme_ == Scheme::Https) MakeCertificate();
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    // A port of -1 from a failed search makes TryStart return false and uses up one attempt.
    if (TryStart(FreeLoopbackPort())) return;
  }
  throw std::runtime_error("NginxServer: cannot start nginx: " + ErrorLog());
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() { process_.Stop(); }

std::string NginxServer::Url(std::string_view path) const {
  return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> NginxServer::AccessLog() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(dir_.path() / "logs" / "access.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// When the limit passes, the lines read so far are returned without an error, so the caller has to
// check the count.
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

void NginxServer::MakeCertificate() {
  const auto& d = dir_.path();
  ChildProcess openssl;
  // With -nodes the key is stored without a passphrase, so nginx can load it unattended. The
  // address is also given as subjectAltName, where TLS clients look for an IP address.
  if (!openssl.Start({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                      "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                      "-keyout", (d / "key.pem").string(), "-out", (d / "cert.pem").string()},
                     d / "logs" / "openssl.log")) {
    throw std::runtime_error("NginxServer: cannot run openssl");
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (openssl.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Still running here means that the ten seconds ran out; that and a non-zero exit both end in
  // the exception.
  if (openssl.Running() || openssl.ExitStatus() != 0) {
    throw std::runtime_error("NginxServer: cannot make a certificate: " + ReadFile(d / "logs" / "openssl.log"));
  }
}

bool NginxServer::TryStart(int port) {
  if (port <= 0) return false;
  WriteConfig(port);
  const auto& d = dir_.path();
  if (!process_.Start({kBinary, "-p", d.string() + "/", "-c", (d / "nginx.conf").string(), "-e",
                       (d / "logs" / "error.log").string()},
                      d / "logs" / "stderr.log")) {
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!process_.Running()) return false;  // exited: most likely the port was taken
    if (PortAccepts(port)) {
      // Set only once a connection has succeeded, so a failed attempt leaves port_ as it was.
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // nginx is alive but did not accept in time; it is stopped so that the next attempt can start
  // process_ again.
  process_.Stop();
  return false;
}

void NginxServer::WriteConfig(int port) const {
  const auto& d = dir_.path();
  std::ofstream conf(d / "nginx.conf");
  // With the daemon mode off, the launched process is the one that serves, so Running and Stop act
  // on it directly. In the log format, equal $connection values show that requests shared a
  // connection, and the high keepalive_requests limit keeps nginx from closing one early.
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
       << "    listen 127.0.0.1:" << port << (scheme_ == Scheme::Https ? " ssl" : "") << ";\n"
       << "    root " << Quote(root_) << ";\n";
  if (scheme_ == Scheme::Https) {
    conf << "    ssl_certificate " << Quote(d / "cert.pem") << ";\n"
         << "    ssl_certificate_key " << Quote(d / "key.pem") << ";\n";
  }
  conf << "    location / { }\n"
       << "  }\n"
       << "}\n";
}

}  // namespace testing_support
