#include "ui/TestBox.h"

TTestBox TestBoxFor(const TReportOutcome& outcome) {
  const std::vector<TServerAttempt>& attempts = outcome.Attempts;
  TTestBox box{DeliveryCaption(attempts), std::string()};
  const std::string note = outcome.Insecure() ? std::string("\n\n") + kInsecureNote : "";
  if (outcome.Sent()) {
    box.Text = outcome.Datagram;
    if (outcome.SentToFailover())
      box.Text += "\n\n" + FailoverLine(attempts, TPinNotation::Compact);
    box.Text += note;
  } else if (attempts.size() == 1) {
    box.Text = FailureText(attempts.front().Outcome, TPinNotation::Compact);
  } else {
    box.Text = AttemptFailures(attempts, TPinNotation::Compact, "\n") + note;
  }
  return box;
}
