#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "transport/SocketAddress.h"
#include "transport/StreamSockets.h"

namespace {

using TClock = std::chrono::steady_clock;

TStreamStatus Failed(TDeliveryFailure failure, int number = 0) { return {failure, number}; }

enum class TWaitFor { Read, Write, Connect };

// Waits with select until the socket is ready or the deadline passes (a deadline already past
// still looks once): true when ready (a failed connect shows in the exception set), false at
// the deadline. An error of select itself counts as ready: the next call names it.
bool WaitFor(SOCKET socket, TWaitFor what, TClock::time_point deadline) {
  const int64_t left = std::max<int64_t>(
      0, std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count());
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(socket, &ready);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(socket, &failed);
  timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
  const int count = select(0, what == TWaitFor::Read ? &ready : nullptr,
                           what == TWaitFor::Read ? nullptr : &ready,
                           what == TWaitFor::Connect ? &failed : nullptr, &wait);
  return count != 0;
}

// Whether the end that recv gave as orderly (0 bytes) was a reset: Windows names a reset
// (WSAECONNRESET), Wine gives it as an end and flags only the error in the socket's poll.
bool EndedByReset(SOCKET socket) {
  WSAPOLLFD entry{socket, POLLRDNORM, 0};
  return WSAPoll(&entry, 1, 0) > 0 && (entry.revents & POLLERR) != 0;
}

// Closes the socket on every way out.
class TSocket {
 public:
  explicit TSocket(SOCKET socket) : socket_(socket) {}
  ~TSocket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  SOCKET Get() const { return socket_; }

 private:
  SOCKET socket_;
};

// A non-blocking socket: every wait is a select against the deadline.
class TWinsockStreamConnection final : public TStreamConnection {
 public:
  TWinsockStreamConnection(SOCKET socket, TClock::time_point deadline)
      : socket_(socket), deadline_(deadline) {}

  TStreamStatus Send(std::string_view data) override {
    while (!data.empty()) {
      const int length = static_cast<int>(std::min<size_t>(data.size(), INT_MAX));
      const int sent = send(socket_.Get(), data.data(), length, 0);
      if (sent != SOCKET_ERROR) {
        data.remove_prefix(static_cast<size_t>(sent));
      } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        if (!WaitFor(socket_.Get(), TWaitFor::Write, deadline_)) {
          return Failed(TDeliveryFailure::NoAnswerInTime);
        }
      } else {
        return Failed(TDeliveryFailure::ConnectionLost, WSAGetLastError());
      }
    }
    return {};
  }

  TStreamStatus Receive(std::span<char> buffer, size_t& received) override {
    received = 0;
    for (;;) {
      const int length = static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX));
      const int got = recv(socket_.Get(), buffer.data(), length, 0);
      if (got == 0 && EndedByReset(socket_.Get())) {
        return Failed(TDeliveryFailure::ConnectionLost, WSAECONNRESET);
      }
      if (got != SOCKET_ERROR) {
        received = static_cast<size_t>(got);
        return {};
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        return Failed(TDeliveryFailure::ConnectionLost, WSAGetLastError());
      }
      if (!WaitFor(socket_.Get(), TWaitFor::Read, deadline_)) {
        return Failed(TDeliveryFailure::NoAnswerInTime);
      }
    }
  }

  bool Readable(std::chrono::milliseconds limit) override {
    return WaitFor(socket_.Get(), TWaitFor::Read, std::min(deadline_, TClock::now() + limit));
  }

  void ShutdownSend() override { shutdown(socket_.Get(), SD_SEND); }

 private:
  TSocket socket_;
  TClock::time_point deadline_;
};

TStreamStatus ConnectFailure(int number) {
  if (number == WSAECONNREFUSED) return Failed(TDeliveryFailure::Refused, number);
  if (number == WSAETIMEDOUT) return Failed(TDeliveryFailure::NoAnswerInTime);
  return Failed(TDeliveryFailure::ConnectionFailed, number);
}

// Connects without blocking: connect starts it (WSAEWOULDBLOCK), select waits for the socket
// to become writable (connected) or to show in the exception set (failed), SO_ERROR tells why.
TStreamStatus ConnectBy(SOCKET socket, const TSendTarget& target, TClock::time_point deadline) {
  sockaddr_storage address;
  const int length =
      FillSocketAddress<sockaddr_in, sockaddr_in6>(target, AF_INET, AF_INET6, address);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) return {};
  if (WSAGetLastError() != WSAEWOULDBLOCK) return ConnectFailure(WSAGetLastError());
  if (!WaitFor(socket, TWaitFor::Connect, deadline)) {
    return Failed(TDeliveryFailure::NoAnswerInTime);
  }
  int error = 0;
  int size = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    error = WSAGetLastError();
  }
  return error == 0 ? TStreamStatus{} : ConnectFailure(error);
}

class TWinsockStreamSockets final : public TStreamSockets {
 public:
  TStreamConnect Connect(const TSendTarget& target, std::chrono::milliseconds limit) override {
    const TClock::time_point deadline = TClock::now() + limit;
    const SOCKET raw = socket(target.IPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (raw == INVALID_SOCKET) {
      return {nullptr, Failed(TDeliveryFailure::ConnectionFailed, WSAGetLastError())};
    }
    auto connection = std::make_unique<TWinsockStreamConnection>(raw, deadline);
    u_long non_blocking = 1;
    if (ioctlsocket(raw, FIONBIO, &non_blocking) != 0) {
      return {nullptr, Failed(TDeliveryFailure::ConnectionFailed, WSAGetLastError())};
    }
    const TStreamStatus status = ConnectBy(raw, target, deadline);
    if (!status.Ok()) return {nullptr, status};
    const BOOL on = TRUE;
    setsockopt(raw, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return {std::move(connection), {}};
  }
};

}  // namespace

std::unique_ptr<TStreamSockets> MakeStreamSockets(const TSocketLibrary&) {
  return std::make_unique<TWinsockStreamSockets>();
}
