#include "system/EventLog.h"

// The journal keeps what a timer's run writes on its standard output.
std::unique_ptr<TEventLog> MakeEventLog() { return nullptr; }
