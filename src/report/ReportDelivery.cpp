#include "report/ReportDelivery.h"

#include <algorithm>
#include <chrono>

#include "addressing/ServerList.h"
#include "addressing/ServerTarget.h"
#include "system/System.h"
#include "transport/StreamSender.h"
#include "transport/TransportChoice.h"
#include "transport/UdpSender.h"

namespace {

using TTimePoint = std::chrono::steady_clock::time_point;

struct TOffer {
  TServerEntry Server;
  TTransportChoice Choice;
};

// Every server with its delivery, or the first settings error (nothing may then be sent).
std::string PlanOffers(const TSettings& settings, std::vector<TOffer>& offers) {
  const TServerList failover = ParseServerList(settings.Delivery.FailoverServers);
  std::vector<TServerEntry> servers{{settings.SyslogServerIp, settings.SyslogServerPort}};
  for (const TServerEntry& server : failover.Servers) {
    // A failover server without a port takes the settings' port.
    servers.push_back(
        {server.Server, server.Port.empty() ? settings.SyslogServerPort : server.Port});
  }
  for (size_t i = 0; i < servers.size(); ++i) {
    TTransportChoice choice = ChooseTransport(settings.Delivery, servers[i].Server);
    if (!choice.Error.empty()) {
      return i == 0 ? choice.Error : "FailoverServers: " + servers[i].Server + ": " + choice.Error;
    }
    offers.push_back({servers[i], std::move(choice)});
  }
  return failover.Error;
}

TDeliveryOutcome Offer(const TOffer& offer, std::string_view datagram, const TPlatform& platform,
                       TTimePoint end) {
  const TTimePoint now = platform.System.SteadyNow();
  const TServerTarget server =
      ResolveServerTarget(offer.Server.Server, offer.Server.Port, offer.Choice.DefaultPort,
                          platform.Dns, std::min(now + platform.Limits.HostLookup, end));
  if (offer.Choice.Kind == TTransportKind::Udp) {
    return SendSyslogDatagram(server, datagram, platform.Sockets);
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - platform.System.SteadyNow());
  return SendOverStream(offer.Choice, server, datagram, platform.Streams, platform.Tls,
                        std::clamp(left, std::chrono::milliseconds(0), platform.Limits.Delivery));
}

}  // namespace

std::vector<TServerAttempt> DeliverReport(const TSettings& settings, std::string_view datagram,
                                          const TPlatform& platform) {
  std::vector<TOffer> offers;
  const std::string error = PlanOffers(settings, offers);
  if (!error.empty()) {
    TDeliveryOutcome outcome;
    outcome.Failure = TDeliveryFailure::Settings;
    outcome.Detail = error;
    return {{settings.SyslogServerIp, settings.SyslogServerPort, outcome}};
  }
  // The first server has its own limits whole; the others share what is left of AllServers.
  const TTimePoint start = platform.System.SteadyNow();
  const TTimePoint end = start + std::max(platform.Limits.AllServers,
                                          platform.Limits.HostLookup + platform.Limits.Delivery);
  std::vector<TServerAttempt> attempts;
  for (const TOffer& offer : offers) {
    TServerAttempt& attempt =
        attempts.emplace_back(TServerAttempt{offer.Server.Server, offer.Server.Port, {}});
    if (attempts.size() > 1 && platform.System.SteadyNow() >= end) {
      attempt.Outcome.Failure = TDeliveryFailure::NoTimeLeft;
      attempt.Outcome.Insecure =
          offer.Choice.Tls.Insecure && offer.Choice.Kind == TTransportKind::Tls;
      continue;
    }
    attempt.Outcome = Offer(offer, datagram, platform, end);
    if (attempt.Outcome.Delivered()) break;
  }
  return attempts;
}
