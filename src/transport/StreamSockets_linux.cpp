#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "system/UniqueFd_linux.h"
#include "transport/SocketAddress.h"
#include "transport/StreamSockets.h"

namespace {

using TClock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or the deadline passes (a deadline already past still
// looks once): true when ready (or in error, which the next call then reports), false at the
// deadline.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
  for (;;) {
    const int64_t left = std::max<int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count());
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the next call names the error
  }
}

TStreamStatus Failed(TDeliveryFailure failure, int number = 0) { return {failure, number}; }

// A non-blocking socket: every wait is a poll against the deadline.
class TPosixStreamConnection final : public TStreamConnection {
 public:
  TPosixStreamConnection(TUniqueFd fd, TClock::time_point deadline)
      : fd_(std::move(fd)), deadline_(deadline) {}

  TStreamStatus Send(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t sent = send(fd_.Get(), data.data(), data.size(), MSG_NOSIGNAL);
      if (sent >= 0) {
        data.remove_prefix(static_cast<size_t>(sent));
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitFor(fd_.Get(), POLLOUT, deadline_)) {
          return Failed(TDeliveryFailure::NoAnswerInTime);
        }
      } else if (errno != EINTR) {
        return Failed(TDeliveryFailure::ConnectionLost, errno);
      }
    }
    return {};
  }

  TStreamStatus Receive(std::span<char> buffer, size_t& received) override {
    received = 0;
    for (;;) {
      const ssize_t got = recv(fd_.Get(), buffer.data(), buffer.size(), 0);
      if (got >= 0) {
        received = static_cast<size_t>(got);
        return {};
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (!WaitFor(fd_.Get(), POLLIN, deadline_)) {
          return Failed(TDeliveryFailure::NoAnswerInTime);
        }
      } else if (errno != EINTR) {
        return Failed(TDeliveryFailure::ConnectionLost, errno);
      }
    }
  }

  bool Readable(std::chrono::milliseconds limit) override {
    return WaitFor(fd_.Get(), POLLIN, std::min(deadline_, TClock::now() + limit));
  }

  void ShutdownSend() override { shutdown(fd_.Get(), SHUT_WR); }

 private:
  TUniqueFd fd_;
  TClock::time_point deadline_;
};

TStreamStatus ConnectFailure(int number) {
  if (number == ECONNREFUSED) return Failed(TDeliveryFailure::Refused, number);
  if (number == ETIMEDOUT) return Failed(TDeliveryFailure::NoAnswerInTime);
  return Failed(TDeliveryFailure::ConnectionFailed, number);
}

// Connects without blocking: connect(2) starts it (EINPROGRESS), poll waits for the socket to
// become writable, SO_ERROR tells how it ended (connect(2), "EINPROGRESS").
TStreamStatus ConnectBy(int fd, const TSendTarget& target, TClock::time_point deadline) {
  sockaddr_storage address;
  const int length =
      FillSocketAddress<sockaddr_in, sockaddr_in6>(target, AF_INET, AF_INET6, address);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), static_cast<socklen_t>(length)) ==
      0) {
    return {};
  }
  if (errno != EINPROGRESS && errno != EINTR) return ConnectFailure(errno);
  if (!WaitFor(fd, POLLOUT, deadline)) return Failed(TDeliveryFailure::NoAnswerInTime);
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  return error == 0 ? TStreamStatus{} : ConnectFailure(error);
}

class TPosixStreamSockets final : public TStreamSockets {
 public:
  TStreamConnect Connect(const TSendTarget& target, std::chrono::milliseconds limit) override {
    const TClock::time_point deadline = TClock::now() + limit;
    TUniqueFd fd(socket(target.IPv6 ? AF_INET6 : AF_INET,
                        SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.Valid()) return {nullptr, Failed(TDeliveryFailure::ConnectionFailed, errno)};
    const TStreamStatus status = ConnectBy(fd.Get(), target, deadline);
    if (!status.Ok()) return {nullptr, status};
    const int on = 1;
    setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return {std::make_unique<TPosixStreamConnection>(std::move(fd), deadline), {}};
  }
};

}  // namespace

std::unique_ptr<TStreamSockets> MakeStreamSockets(const TSocketLibrary&) {
  return std::make_unique<TPosixStreamSockets>();
}
