#pragma once

#include <cstdint>
#include <string>

// How a report travels. These keys are edited in the settings file or given at install; the
// window has no controls for them and carries them through unchanged. Empty texts and a clear
// flag: one UDP datagram, exactly as a file without the keys sends it.
struct TDeliverySettings {
  std::string Transport;      // "udp" (also when empty), "tcp" or "tls"; ASCII case ignored
  std::string TcpFraming;     // "octet" (also when empty) or "lf"; read for tcp only
  std::string TlsCaFile;      // PEM CA certificates to trust; empty: the system's trust store
  std::string TlsServerName;  // the name the certificate must carry; empty: the server text
  std::string TlsPinSha256;   // "sha256:" and 64 hex digits, comma-separated: accept those
  std::string TlsClientCert;  // PKCS#12 file without password: mutual TLS
  // Windows: mutual TLS with a certificate of the machine's store (CN=..., sha256:..., computer)
  std::string TlsClientCertStore;
  bool TlsInsecure = false;  // encrypt without checking the server at all
  // Up to four servers tried in order when SyslogServerIp does not take the report, separated
  // by commas, each optionally with a port ("logs2.example:6514", "[2001:db8::7]:6514").
  std::string FailoverServers;

  bool operator==(const TDeliverySettings&) const = default;
};

// The program's settings, passed by value into every operation that uses them. A
// value-initialised record has empty texts, clear flags and a threshold of 0.
struct TSettings {
  std::string SyslogServerIp;    // IPv4 literal, IPv6 literal (brackets optional) or host name
  std::string SyslogServerPort;  // as typed; read as integer text when sending, 514 when none
  bool BsdFormat = false;        // RFC 3164 instead of RFC 5424
  bool SendCpuPct = false;       // carry the CPU load
  bool SendDiskStats = false;    // carry one entry per valid volume
  bool SendDiskPct = false;      // entries as free percentage; clear: free/total whole GB
  bool SendSpaceAlert = false;   // raise "Low disk space" below the threshold
  int32_t MinFreeSpacePct = 0;   // the alert threshold in percent
  TDeliverySettings Delivery;    // the transport and its keys
  // Opt-in content, edited in the settings file like the transport keys: clear and empty,
  // the report is exactly what a file without the keys sends.
  bool SendMemPct = false;    // carry physical memory and swap (page file) in use
  std::string WatchServices;  // up to 16 service names, separated by commas

  bool operator==(const TSettings&) const = default;
};
