#include "LoopbackReceiver.h"

TSendTarget LoopbackAnyPort(bool ipv6) {
  TSendTarget target{ipv6, 0, {}};
  if (ipv6) {
    target.Address[15] = 1;  // ::1
  } else {
    target.Address[0] = 127;  // 127.0.0.1
    target.Address[3] = 1;
  }
  return target;
}
