// An HTTP server on 127.0.0.1 for tests and benchmarks of clients: one
// connection at a time on its own thread, answering each request as a
// handler says and telling what it saw.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// What the loopback server sends for one request. Every reply ends the
// connection.
struct Reply {
  std::string status = "200 OK";
  std::string headers; // extra header lines, each ending in CRLF
  std::string body;
  std::size_t repeats = 1;             // the body is sent this many times over
  bool announceLength = true;          // else the end of the connection ends the body
  std::optional<std::size_t> cutAfter; // body bytes sent before hanging up
  bool holdBody = false;               // send the head, then wait for the client to hang up
  bool silent = false;                 // read the request and never answer
};

inline Reply page(std::string status, std::string body) {
  Reply reply;
  reply.status = std::move(status);
  reply.body = std::move(body);
  return reply;
}

// One request as the server saw it.
struct Seen {
  std::string requestLine;
  std::string head;      // request line and headers
  bool replyCut = false; // the client went away before the whole reply was written
};

// An HTTP server on 127.0.0.1 and a free port that serves one connection
// at a time on its own thread, and tells what it saw.
class LoopbackServer {
public:
  using Handler = std::function<Reply(const std::string &requestLine)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
      throw std::runtime_error("no loopback port");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }

  ~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  LoopbackServer(const LoopbackServer &) = delete;
  LoopbackServer &operator=(const LoopbackServer &) = delete;

  int port() const { return port_; }
  // Connections accepted so far, whether served to the end or not.
  std::size_t connections() const { return connections_; }
  std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The requests served so far, once at least `count` of them are done (or
  // ten seconds have passed).
  std::vector<Seen> seen(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    return seen_;
  }

private:
  void run() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0)
        continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0)
        continue;
      ++connections_;
      Seen seen = serve(connection);
      ::close(connection);
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(std::move(seen));
      done_.notify_all();
    }
  }

  Seen serve(int connection) {
    timeval patience{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    Seen seen;
    char buffer[4096];
    while (seen.head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0)
        return seen;
      seen.head.append(buffer, static_cast<std::size_t>(n));
    }
    seen.requestLine = seen.head.substr(0, seen.head.find("\r\n"));
    const Reply reply = handler_(seen.requestLine);
    if (reply.silent) {
      waitForClientToClose(connection, std::chrono::hours(1));
      return seen;
    }
    const std::size_t length = reply.body.size() * reply.repeats;
    std::string head = "HTTP/1.1 " + reply.status + "\r\n" + reply.headers;
    if (reply.announceLength)
      head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool whole = sendAll(connection, head.data(), head.size());
    if (reply.holdBody)
      whole = whole && !waitForClientToClose(connection, std::chrono::seconds(10));
    else if (reply.cutAfter)
      whole = whole && sendAll(connection, reply.body.data(), *reply.cutAfter);
    else
      for (std::size_t i = 0; whole && i < reply.repeats; ++i)
        whole = sendAll(connection, reply.body.data(), reply.body.size());
    seen.replyCut = !whole;
    // Hanging up with the client's bytes unread would reset the connection
    // and could lose the end of the reply, so the client closes first.
    ::shutdown(connection, SHUT_WR);
    waitForClientToClose(connection, std::chrono::hours(1));
    return seen;
  }

  static bool sendAll(int connection, const char *data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(connection, data, size, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whether the client hung up within `patience`; gives up early when the
  // server stops.
  bool waitForClientToClose(int connection, std::chrono::steady_clock::duration patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char buffer[4096];
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      pollfd waiting{connection, POLLIN, 0};
      if (::poll(&waiting, 1, 20) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0)
        return true;
    }
    return false;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

} // namespace testing_support
