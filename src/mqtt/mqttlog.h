#pragma once
// Where the lines of a publisher or watcher go unless its owner says otherwise: to standard
// error with the prefix "quvdiag: " (for a service, its journal), and to the diagnostic log as
// "MQTT: LINE" while that is switched on (its file exists).
#include "mqtt/connection.h"

namespace quv::mqtt {

// A sink of its own: the log writer it opens on its first line to the log (with the log's date
// line) ends with the last copy of the sink.
LogLine standardLog();

}  // namespace quv::mqtt
