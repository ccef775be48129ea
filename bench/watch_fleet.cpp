// Writes a simulated fleet's receiver folder, as the shipped receiver configurations file it
// (packaging/receivers), for the vitalcaster-watch benchmark and the page's screenshot.
//
//   watch_fleet DIR [HOSTS [LINES [INTERVAL_SECONDS [SHAPE]]]]
//
// Default 1000 hosts x 1440 lines, 60 s, in syslog-ng's compact layout, with CPU loads. SHAPE,
// words joined by ",": "rsyslog" lays the lines out as rsyslog files them (a space after "{",
// ":" and ","); "noload" leaves the load out of every report (agents that do not send it).
//
// Every host gets DIR/HOST.log: one JSON line per report (with the receiver's time of arrival),
// a report every INTERVAL seconds up to now, newest last, and the file's modification time set
// to its last report's (as a receiver leaves it). The fleet mixes what the reader must handle: both
// report forms (RFC 5424 with percent entries, BSD with free/total GB), a decimal comma, alert-only
// and "Host is alive"-only senders, foreign lines; and what the commands must find: hosts silent
// for two hours, hosts low on disk, busy hosts. The same arguments give the same fleet (relative to
// now).
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "RsyslogForm.h"

namespace {

// xorshift64*: small, fast, the same sequence everywhere.
struct TRandom {
  uint64_t State;
  double Uniform(double low, double high) {
    State ^= State >> 12;
    State ^= State << 25;
    State ^= State >> 27;
    const uint64_t bits = State * 0x2545F4914F6CDD1DULL;
    return low + (high - low) * static_cast<double>(bits >> 11) / 9007199254740992.0;
  }
};

enum class TKind { Normal, Silent, LowDisk, Busy, AlertOnly, Alive };

TKind KindOf(int i) {
  if (i % 97 == 3) return TKind::Silent;
  if (i % 53 == 5) return TKind::LowDisk;
  if (i % 71 == 7) return TKind::Busy;
  if (i % 41 == 9) return TKind::AlertOnly;
  if (i % 43 == 11) return TKind::Alive;
  return TKind::Normal;
}

std::string Stamp(double t) {
  const time_t seconds = static_cast<time_t>(t);
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char ms[8];
  snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>((t - static_cast<double>(seconds)) * 1000));
  return std::string(text) + ms;
}

std::string Percent(double value, bool comma) {
  char text[32];
  snprintf(text, sizeof text, "%.2f%%", value);
  std::string result = text;
  if (comma) result[result.find('.')] = ',';
  return result;
}

struct THost {
  int Index;
  TKind Kind;
  bool Bsd, Comma;
  double End, FreeC, Phase;
  int TotalC, TotalD;
};

struct TShape {
  bool Rsyslog = false;
  bool NoLoad = false;
};

// One report line; `n` counts from the oldest.
std::string Line(const THost& h, const std::string& name, int n, int lines, int interval,
                 bool with_load, TRandom& random) {
  const double t = h.End - static_cast<double>(lines - 1 - n) * interval;
  double cpu = h.Kind == TKind::Busy
                   ? 93 + random.Uniform(0, 6)
                   : 25 + 20 * std::sin(2 * M_PI * std::fmod(t, 86400) / 86400 + h.Phase) +
                         random.Uniform(-8, 8);
  cpu = std::fmin(std::fmax(cpu, 0), 100);
  const double share_c = std::fmax(h.FreeC - 3.0 * n / lines + random.Uniform(-0.05, 0.05), 0.5);
  const bool alert = share_c < 10 && h.Kind != TKind::Alive;
  std::string report, sd = "-", msg = alert ? "Low disk space" : "Host is alive";
  if (h.Kind != TKind::Alive && h.Kind != TKind::AlertOnly) {
    const std::string load = Percent(cpu, h.Comma);
    if (h.Bsd) {
      const std::string c = std::to_string(static_cast<int>(h.TotalC * share_c / 100)) + "/" +
                            std::to_string(h.TotalC);
      const std::string d =
          std::to_string(static_cast<int>(h.TotalD * 0.4)) + "/" + std::to_string(h.TotalD);
      report = (with_load ? "\"cpuLoad\":\"" + load + "\"," : "") + "\"drv_C\":\"" + c + "\"" +
               (h.TotalD ? ",\"drv_D\":\"" + d + "\"" : "");
    } else {
      const std::string c = Percent(share_c, h.Comma), d = Percent(40, h.Comma);
      report = "\"drv_C\":\"" + c + "\"" + (h.TotalD ? ",\"drv_D\":\"" + d + "\"" : "") +
               (with_load ? ",\"cpuLoad\":\"" + load + "\"" : "");
      sd = "[diskstats$123456 drv=\\\"C:" + c + "\\\"" +
           (h.TotalD ? " drv=\\\"D:" + d + "\\\"" : "") + "]" +
           (with_load ? "[cpustats$123456 cpuLoad=\\\"" + load + "\\\"]" : "");
    }
  }
  if (alert) report += std::string(report.empty() ? "" : ",") + "\"alert\":\"Low disk space\"";
  if (h.Bsd && !report.empty()) {
    msg = "{";
    for (const char c : report) msg += c == '"' ? std::string("\\\"") : std::string(1, c);
    msg += "}";
  }
  // The receiver files its own time of arrival, a moment after the sender's clock.
  return "{\"time\":\"" + Stamp(t) + "\",\"received\":\"" + Stamp(t + 0.05) + "\",\"form\":\"" +
         (h.Bsd ? "bsd" : "rfc5424") + "\",\"host\":\"" + name + "\",\"severity\":\"" +
         (alert ? "alert" : "info") + "\",\"sd\":\"" + sd + "\",\"msg\":\"" + msg +
         "\",\"report\":{" + report + "}}\n";
}

bool WriteHost(const std::string& dir, int i, int lines, int interval, double now,
               const TShape& shape) {
  TRandom random{0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(i + 1)};
  THost h{i, KindOf(i), i % 10 >= 7, i % 10 == 1, 0, 0, 0, 0, 0};
  h.End = now - (h.Kind == TKind::Silent ? 7200 : random.Uniform(0, 20));
  const int sizes[3][2] = {{100, 931}, {237, 1862}, {476, 0}};
  const int size = static_cast<int>(random.Uniform(0, 3));
  h.TotalC = sizes[size][0];
  h.TotalD = sizes[size][1];
  h.FreeC = h.Kind == TKind::LowDisk ? 8.0 : random.Uniform(11, 60);
  h.Phase = random.Uniform(0, 2 * M_PI);
  char name[16];
  snprintf(name, sizeof name, "pc%04d", i);
  const std::string path = dir + "/" + name + ".log";
  FILE* out = fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::string text;
  for (int n = 0; n < lines; ++n) {
    const std::string line = Line(h, name, n, lines, interval, !shape.NoLoad, random);
    text += shape.Rsyslog ? RsyslogForm(line) : line;
    if (n % 500 == 250 && i % 7 == 0) {
      text += "Dec 14 08:28:46 " + std::string(name) + " sshd[812]: not a report\n";
    }
  }
  const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
  if (fclose(out) != 0 || !written) return false;
  const timespec times[2] = {{static_cast<time_t>(h.End), 0}, {static_cast<time_t>(h.End), 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  TShape shape;
  std::string_view words = argc > 5 ? argv[5] : "";
  while (!words.empty()) {
    const std::string_view word = words.substr(0, words.find(','));
    words.remove_prefix(std::min(words.size(), word.size() + 1));
    if (word == "rsyslog") {
      shape.Rsyslog = true;
    } else if (word == "noload") {
      shape.NoLoad = true;
    } else {
      argc = 0;
    }
  }
  if (argc < 2) {
    fprintf(stderr, "usage: watch_fleet DIR [HOSTS [LINES [INTERVAL_SECONDS [rsyslog,noload]]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int hosts = argc > 2 ? atoi(argv[2]) : 1000;
  const int lines = argc > 3 ? atoi(argv[3]) : 1440;
  const int interval = argc > 4 ? atoi(argv[4]) : 60;
  mkdir(dir.c_str(), 0755);
  const double now = static_cast<double>(time(nullptr));
  for (int i = 0; i < hosts; ++i) {
    if (!WriteHost(dir, i, lines, interval, now, shape)) {
      perror(dir.c_str());
      return 1;
    }
  }
  return 0;
}
