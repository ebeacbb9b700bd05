// A TCP relay between the program and the test server that the test stops
// on demand, as a network or a server host stops: the program connects to
// the relay's port on 127.0.0.1 and every link is relayed to the server
// until the test says otherwise. Each change of mode has taken effect when
// its call returns.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qel::editroad {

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

private:
  enum class Mode { Relay, Stall, Cut, End };
  struct Link {
    int client;
    int server;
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

  // Moves what `from` has to `to`; false when either end is gone.
  static bool Move(int from, int to) {
    char buffer[16384];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t n = send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += n;
    }
    return true;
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
            links_.push_back({client, -1});
          } else if (const int server = ConnectToServer(); server >= 0) {
            links_.push_back({client, server});
          } else {
            close(client);
          }
        }
        continue;
      }
      for (std::size_t i = 2; i < polled.size(); i += 2) {
        const Link link = links_[(i - 2) / 2];
        bool alive = true;
        if (polled[i].revents) alive = Move(link.client, link.server);
        if (alive && polled[i + 1].revents) alive = Move(link.server, link.client);
        if (!alive) {
          close(link.client);
          close(link.server);
          links_[(i - 2) / 2].client = -1;
        }
      }
      std::erase_if(links_, [](const Link& link) { return link.client < 0; });
    }
  }

  int serverPort_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<Link> links_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable applied_;
  Mode wanted_ = Mode::Relay;
  unsigned long long asked_ = 0;
  unsigned long long done_ = 0;
};

}  // namespace qel::editroad
