#include "watch/CommandOutput.h"

#include "watch/SafeText.h"

int Failure(TRunContext& context, std::string_view message, int code) {
  context.Err += "vitalcaster-watch: " + TerminalText(message) + "\n";
  return code;
}

int WriteOutput(const TWatchOptions& options, TRunContext& context,
                const std::function<void(TTextOut& out)>& write) {
  if (options.Out.empty() || options.Out == "-") {
    write(context.Out);
    return 0;
  }
  TOutputFile file;
  std::string error;
  if (!file.Open(options.Out, error)) return Failure(context, error);
  write(file);
  if (!file.Commit(error)) return Failure(context, error);
  return 0;
}
