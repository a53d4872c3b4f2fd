#pragma once
// The times a query of the history is given (--since, --until): an ISO 8601 time in UTC as the
// history writes it (2026-12-26T09:12:03.250Z), without the milliseconds (2026-12-26T09:12:03Z)
// or a day (2026-12-26, its midnight), or a span back from now: -90s, -30m, -24h, -7d.
#include <optional>
#include <string_view>

#include "historian/historystore.h"

namespace quv::historian {

std::optional<Time> parseQueryTime(std::string_view text, Time now);

}  // namespace quv::historian
