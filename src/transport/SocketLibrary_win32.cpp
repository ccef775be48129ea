#include <winsock2.h>

#include "transport/SocketLibrary.h"

namespace {

// The result shows only when a socket cannot be created.
class TWinsockLibrary final : public TSocketLibrary {
 public:
  TWinsockLibrary() { WSAStartup(MAKEWORD(2, 2), &library_); }

 private:
  WSADATA library_{};
};

}  // namespace

std::unique_ptr<TSocketLibrary> StartSocketLibrary() { return std::make_unique<TWinsockLibrary>(); }
