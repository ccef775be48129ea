#include "report/ReportDelivery.h"

#include "addressing/ServerTarget.h"
#include "system/System.h"
#include "transport/StreamSender.h"
#include "transport/TransportChoice.h"
#include "transport/UdpSender.h"

TReportDelivery DeliverReport(const TSettings& settings, std::string_view datagram,
                              const TPlatform& platform) {
  const TTransportChoice choice = ChooseTransport(settings.Delivery, settings.SyslogServerIp);
  if (!choice.Error.empty()) {
    TDeliveryOutcome outcome;
    outcome.Failure = TDeliveryFailure::Settings;
    outcome.Detail = choice.Error;
    const std::string error = FailureText(outcome);
    return {error, error, true, false, true};
  }
  const TServerTarget server =
      ResolveServerTarget(settings.SyslogServerIp, settings.SyslogServerPort, choice.DefaultPort,
                          platform.Dns, platform.System.SteadyNow() + platform.Limits.HostLookup);
  if (choice.Kind == TTransportKind::Udp) {
    const std::string error = SendSyslogDatagram(server, datagram, platform.Sockets);
    return {error, error, false, false};
  }
  const TDeliveryOutcome outcome = SendOverStream(choice, server, datagram, platform.Streams,
                                                  platform.Tls, platform.Limits.Delivery);
  return {FailureText(outcome), FailureText(outcome, TPinNotation::Compact), true,
          outcome.Insecure};
}
