/*
 * Each call returns a new object without state, owned by the caller; destroying it releases
 * nothing.
 */
#include "transport/SocketLibrary.h"

namespace {

class TPosixSocketLibrary final : public TSocketLibrary {};

}  // namespace

std::unique_ptr<TSocketLibrary> StartSocketLibrary() {
  return std::make_unique<TPosixSocketLibrary>();
}
