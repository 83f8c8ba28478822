// A raw HTTP/1.1 client over one TCP connection to 127.0.0.1, for tests that
// need to see the wire: keep-alive, chunks, interim answers, closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace nurv::http::testing {

struct RawResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class RawConn {
 public:
  explicit RawConn(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{20, 0};  // a hung server fails the test instead of hanging it
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  }
  ~RawConn() { ::close(fd_); }
  bool connected() const { return connected_; }

  bool Send(const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one answer; nullopt on EOF or error before a full answer.
  std::optional<RawResponse> Read(bool head = false) {
    RawResponse r;
    std::string line;
    if (!ReadLine(line)) return std::nullopt;
    if (line.size() < 12) return std::nullopt;
    r.status = std::atoi(line.substr(9, 3).c_str());
    for (;;) {
      if (!ReadLine(line)) return std::nullopt;
      if (line.empty()) break;
      auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers[name] = value;
    }
    if (head || r.status / 100 == 1 || r.status == 204 || r.status == 304) return r;
    if (r.headers["transfer-encoding"] == "chunked") {
      for (;;) {
        if (!ReadLine(line)) return std::nullopt;
        size_t size = std::strtoul(line.c_str(), nullptr, 16);
        if (size == 0) {
          ReadLine(line);
          return r;
        }
        std::string chunk;
        if (!ReadN(size, chunk)) return std::nullopt;
        r.body += chunk;
        ReadLine(line);
      }
    }
    if (r.headers.count("content-length")) {
      if (!ReadN(std::strtoul(r.headers["content-length"].c_str(), nullptr, 10), r.body)) return std::nullopt;
      return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ReadSome(buf, sizeof(buf))) > 0) r.body.append(buf, static_cast<size_t>(n));
    return r;
  }

  // Reads up to the next blank line of an event stream's body as it comes:
  // the raw bytes of one chunk.
  std::optional<std::string> ReadChunk() {
    std::string line;
    if (!ReadLine(line)) return std::nullopt;
    size_t size = std::strtoul(line.c_str(), nullptr, 16);
    std::string chunk;
    if (size && !ReadN(size, chunk)) return std::nullopt;
    ReadLine(line);
    return chunk;
  }

  // True when the server closed the connection (EOF with nothing pending).
  bool Closed() {
    char c;
    return buf_.empty() && ReadSome(&c, 1) <= 0;
  }

 private:
  ssize_t ReadSome(char* out, size_t n) {
    if (!buf_.empty()) {
      size_t k = std::min(n, buf_.size());
      std::copy_n(buf_.data(), k, out);
      buf_.erase(0, k);
      return static_cast<ssize_t>(k);
    }
    return ::recv(fd_, out, n, 0);
  }
  bool Fill() {
    char tmp[4096];
    ssize_t n = ::recv(fd_, tmp, sizeof(tmp), 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
  bool ReadLine(std::string& line) {
    for (;;) {
      auto pos = buf_.find("\r\n");
      if (pos != std::string::npos) {
        line = buf_.substr(0, pos);
        buf_.erase(0, pos + 2);
        return true;
      }
      if (!Fill()) return false;
    }
  }
  bool ReadN(size_t n, std::string& out) {
    while (buf_.size() < n) {
      if (!Fill()) return false;
    }
    out += buf_.substr(0, n);
    buf_.erase(0, n);
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

inline std::string Get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

inline std::string Post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + extra + "\r\n" + body;
}

}  // namespace nurv::http::testing
