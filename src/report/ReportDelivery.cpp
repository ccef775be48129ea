#include "report/ReportDelivery.h"

#include "core/IntegerText.h"
#include "report/UdpSender.h"
#include "transport/StreamSender.h"
#include "transport/Transport.h"

TReportDelivery DeliverReport(const TSettings& settings, std::string_view datagram,
                              const TPlatform& platform) {
  const TTransportChoice choice = ChooseTransport(settings.Delivery, settings.SyslogServerIp);
  TReportDelivery result;
  if (!choice.Error.empty()) {
    TDeliveryOutcome outcome;
    outcome.Failure = TDeliveryFailure::Settings;
    outcome.Detail = choice.Error;
    return {FailureText(outcome), true, false};
  }
  if (choice.Kind == TTransportKind::Udp) {
    result.Error = SendSyslogDatagram(settings, datagram, platform.Dns, platform.Sockets,
                                      platform.Limits.HostLookup);
    return result;
  }
  TSendTarget target = BuildSendTarget(settings, platform.Dns, platform.Limits.HostLookup);
  target.Port =
      static_cast<uint16_t>(ParseIntegerText(settings.SyslogServerPort, choice.DefaultPort));
  const TDeliveryOutcome outcome = SendOverStream(choice, target, datagram, platform.Streams,
                                                  platform.Tls, platform.Limits.Delivery);
  return {FailureText(outcome), true, outcome.Insecure};
}
