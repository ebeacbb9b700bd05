// A TCP relay between the program and the test server that the test stops
// on demand, as a network or a server host stops: the program connects to
// the relay's port on 127.0.0.1 and every link is relayed to the server
// until the test says otherwise. Each change of mode has taken effect when
// its call returns.
//
// The relay also keeps the log a server keeps with log_statement=all: every
// statement text the program sends on each link (simple queries and the
// statements it prepares), and every error the server answers, in the order
// they passed. A message is logged as it passes the relay, so whatever the
// program has received an answer to is in the log already.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qel::editroad {

// One entry of the relay's log: a statement a link's client sent, or an
// error the server answered on it (its primary message).
struct WireEntry {
  int link = 0;  // the links are numbered from 1 in the order they were made
  bool error = false;
  std::string text;  // as it passed: in the link's client encoding
};

// Reads the protocol messages of one link as they pass: each is a type byte
// and a length that counts itself. Before its startup packet a client sends
// packets with no type byte (an SSL or GSS encryption request, answered by
// the server with one byte, or a cancel request, the whole of its link).
class WireReader {
public:
  explicit WireReader(int link) : link_(link) {}

  void FromClient(const char* data, std::size_t size, std::vector<WireEntry>& log) {
    client_.append(data, size);
    for (;;) {
      if (!started_) {
        if (client_.size() < 8) return;
        const std::uint32_t length = Int32(client_, 0), code = Int32(client_, 4);
        if (client_.size() < length) return;
        if (code == kCancelRequest) ignored_ = true;
        if (code == kSslRequest || code == kGssRequest) ++byteAnswers_;
        else started_ = true;
        client_.erase(0, length);
        continue;
      }
      std::string payload;
      char type = 0;
      if (!Take(client_, type, payload)) return;
      if (ignored_) continue;
      // A simple query's text; a statement prepared: its name, then its text.
      if (type == 'Q') log.push_back({link_, false, payload.c_str()});
      if (type == 'P') log.push_back({link_, false, payload.c_str() + std::strlen(payload.c_str()) + 1});
    }
  }

  void FromServer(const char* data, std::size_t size, std::vector<WireEntry>& log) {
    server_.append(data, size);
    for (; byteAnswers_ > 0 && !server_.empty(); --byteAnswers_) server_.erase(0, 1);
    if (byteAnswers_ > 0) return;
    std::string payload;
    char type = 0;
    while (Take(server_, type, payload)) {
      if (type != 'E' || ignored_) continue;
      // Fields: a code byte and a text each, to a zero byte; 'M' is the message.
      for (std::size_t i = 0; i < payload.size() && payload[i] != '\0';) {
        const char code = payload[i];
        const std::string text = payload.c_str() + i + 1;
        if (code == 'M') log.push_back({link_, true, text});
        i += text.size() + 2;
      }
    }
  }

private:
  static constexpr std::uint32_t kSslRequest = 80877103, kGssRequest = 80877104, kCancelRequest = 80877102;

  static std::uint32_t Int32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  }
  // A whole typed message off the front of `bytes`; false when it has not all come.
  static bool Take(std::string& bytes, char& type, std::string& payload) {
    if (bytes.size() < 5) return false;
    const std::uint32_t length = Int32(bytes, 1);
    if (bytes.size() < length + 1) return false;
    type = bytes[0];
    payload.assign(bytes, 5, length - 4);
    payload.push_back('\0');
    bytes.erase(0, length + 1);
    return true;
  }

  int link_;
  std::string client_, server_;
  bool started_ = false;
  bool ignored_ = false;
  int byteAnswers_ = 0;
};

class StallingProxy {
public:
  explicit StallingProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        pipe(wake_) != 0)
      throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~StallingProxy() {
    Change(Mode::End);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
  }
  StallingProxy(const StallingProxy&) = delete;
  StallingProxy& operator=(const StallingProxy&) = delete;

  int Port() const { return port_; }
  // No byte moves any more, either way, on any link; links made meanwhile
  // are taken and held as silent as the others. The kernel still
  // acknowledges what is sent, so the program sees no error.
  void Stall() { Change(Mode::Stall); }
  // Every link is closed, and links made meanwhile are closed at once: the
  // server is gone.
  void Cut() { Change(Mode::Cut); }
  // Links are relayed again; the ones held while stalled are closed, what
  // they held unsent is lost, as when the network that held them is gone.
  void Relay() { Change(Mode::Relay); }

  // Stalls as Stall does at the first statement a client sends after one
  // that begins with `text`, the statement itself held: the program waits
  // for the answer to a statement the server never got.
  void StallAfter(const std::string& text) {
    std::lock_guard lock(logMutex_);
    stallAfter_ = text;
    stallNext_ = false;
  }

  // The log since the last call.
  std::vector<WireEntry> TakeLog() {
    std::lock_guard lock(logMutex_);
    return std::exchange(log_, {});
  }

private:
  enum class Mode { Relay, Stall, Cut, End };
  struct Link {
    int client;
    int server;
    std::shared_ptr<WireReader> wire;
  };

  void Change(Mode mode) {
    std::unique_lock lock(mutex_);
    wanted_ = mode;
    const unsigned long long asked = ++asked_;
    const char byte = 0;
    if (write(wake_[1], &byte, 1) != 1) throw std::runtime_error("the relay cannot be woken");
    applied_.wait(lock, [&] { return done_ >= asked; });
  }

  int ConnectToServer() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(serverPort_));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }

  void CloseLinks() {
    for (const Link& link : links_) {
      close(link.client);
      if (link.server >= 0) close(link.server);
    }
    links_.clear();
  }

  // Moves what `from` has to `to`, read into the log on its way; false when
  // either end is gone.
  bool Move(int from, int to, WireReader& wire, bool fromClient) {
    char buffer[16384];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    {
      std::lock_guard lock(logMutex_);
      const std::size_t logged = log_.size();
      if (fromClient) wire.FromClient(buffer, static_cast<std::size_t>(got), log_);
      else wire.FromServer(buffer, static_cast<std::size_t>(got), log_);
      if (fromClient && HoldsStatementOf(logged)) {
        stalledAtStatement_ = true;
        return true;
      }
    }
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t n = send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += n;
    }
    return true;
  }

  // Whether a statement logged from `logged` on is the one StallAfter waits
  // for; what `Move` read then is held.
  bool HoldsStatementOf(std::size_t logged) {
    for (std::size_t i = logged; i < log_.size() && !stallAfter_.empty(); ++i) {
      if (stallNext_) {
        stallAfter_.clear();
        return true;
      }
      stallNext_ = log_[i].text.rfind(stallAfter_, 0) == 0;
    }
    return false;
  }

  void Run() {
    Mode mode = Mode::Relay;
    for (;;) {
      std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      if (mode == Mode::Relay) {
        for (const Link& link : links_) {
          polled.push_back({link.client, POLLIN, 0});
          polled.push_back({link.server, POLLIN, 0});
        }
      }
      if (poll(polled.data(), polled.size(), -1) < 0) continue;
      if (polled[0].revents) {
        char byte;
        (void)!read(wake_[0], &byte, 1);
        std::lock_guard lock(mutex_);
        const Mode next = wanted_;
        if (next == Mode::Cut || next == Mode::End || (next == Mode::Relay && mode == Mode::Stall)) CloseLinks();
        mode = next;
        done_ = asked_;
        applied_.notify_all();
        if (mode == Mode::End) return;
        continue;
      }
      if (polled[1].revents) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client >= 0) {
          if (mode == Mode::Cut) {
            close(client);
          } else if (mode == Mode::Stall) {
            links_.push_back({client, -1, nullptr});
          } else if (const int server = ConnectToServer(); server >= 0) {
            links_.push_back({client, server, std::make_shared<WireReader>(++made_)});
          } else {
            close(client);
          }
        }
        continue;
      }
      for (std::size_t i = 2; i < polled.size(); i += 2) {
        const Link link = links_[(i - 2) / 2];
        bool alive = true;
        if (polled[i].revents) alive = Move(link.client, link.server, *link.wire, true);
        if (alive && polled[i + 1].revents) alive = Move(link.server, link.client, *link.wire, false);
        if (!alive) {
          close(link.client);
          close(link.server);
          links_[(i - 2) / 2].client = -1;
        }
      }
      std::erase_if(links_, [](const Link& link) { return link.client < 0; });
      if (stalledAtStatement_) {
        stalledAtStatement_ = false;
        mode = Mode::Stall;
      }
    }
  }

  int serverPort_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<Link> links_;
  int made_ = 0;
  std::mutex logMutex_;
  std::vector<WireEntry> log_;
  std::string stallAfter_;  // what StallAfter waits for
  bool stallNext_ = false;  // ... has passed: the next statement is held
  bool stalledAtStatement_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable applied_;
  Mode wanted_ = Mode::Relay;
  unsigned long long asked_ = 0;
  unsigned long long done_ = 0;
};

}  // namespace qel::editroad
