#pragma once
// Reading a state payload that arrived from a broker (statepayload.h writes them). Anything may
// arrive on a topic: the reader is strict and total, it never throws and takes nothing it would
// have to guess about.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mqtt/circuitstate.h"

namespace quv::mqtt {

// A payload beyond this is refused unread; a state of 32 nodes is about 6 KiB.
inline constexpr std::size_t kStatePayloadLimit = 64 * 1024;
// The most raw values an image may hold (the driver's image size).
inline constexpr std::size_t kStateImageLimit = 256;

struct ReceivedState {
    std::string cell;
    CircuitState state;

    bool operator==(const ReceivedState&) const = default;
};

// The state of payload, heard on the topic of topicCell. Refused, with a short English why: a
// payload over the limit, not JSON, a schema other than 1 (a higher one too: a reader must not
// guess what changed), a cell other than the topic's, a field missing or of the wrong type or
// range, nodeCount not the number of nodes or above 32, inputs not twelve booleans, an image of
// more than 256 values or values beyond 32 bits, a time not in the ISO form, a firstOut that is
// not node numbers of the state (1 to nodeCount) in ascending order. Fields added to version 1
// later (labels, image, firstOut) may be missing: they are then empty. Unknown fields are
// ignored.
std::optional<ReceivedState> readStatePayload(std::string_view payload, std::string_view topicCell, std::string& why);

}  // namespace quv::mqtt
