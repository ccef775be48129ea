#pragma once

#include <chrono>

// How long a report waits for the machine's slower answers before it counts them as failed: a
// host name lookup whose name server does not answer has no answer, a volume whose queries do
// not answer (a network share whose server is gone) is left out. A report thereby ends in
// seconds, before the scheduler's next run is due.
inline constexpr std::chrono::milliseconds kHostLookupLimit{5000};   // both families in all
inline constexpr std::chrono::milliseconds kVolumeQueryLimit{2000};  // device and space queries
// A TCP or TLS delivery: connect, handshake and send together. A server that accepts the
// connection and never answers costs a report this much, no more.
inline constexpr std::chrono::milliseconds kDeliveryLimit{5000};
// A report offered to failover servers: no server is tried once this much has passed since the
// first was, and a later server gets only what is left of it, so that the whole run (with its
// volume, service and CPU waits before) ends inside the service's start limit (30 s, which with
// the timer's spread of up to 30 s keeps each run in its minute) and the task's minute.
inline constexpr std::chrono::milliseconds kAllServersLimit{20000};

// Every watched service together: a service manager that does not answer by then leaves the
// services "unknown", and the report goes out.
inline constexpr std::chrono::milliseconds kServiceQueryLimit{2000};

struct TWaitLimits {
  std::chrono::milliseconds HostLookup = kHostLookupLimit;
  std::chrono::milliseconds VolumeQueries = kVolumeQueryLimit;
  std::chrono::milliseconds Delivery = kDeliveryLimit;
  std::chrono::milliseconds AllServers = kAllServersLimit;
  std::chrono::milliseconds ServiceQueries = kServiceQueryLimit;
};
