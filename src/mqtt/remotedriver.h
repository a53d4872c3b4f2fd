#pragma once
// A driver of its own for a cell watched over MQTT: it answers from the cell's newest state as
// the watcher heard it, so that the circuit model, and every view over it, shows a remote cell
// read-only like a local one. It never waits for the network.
#include <chrono>
#include <memory>
#include <string>

#include "platform/driver.h"

namespace quv::mqtt {

class PlantWatcher;

// QuvInit: status 1 when a state with an image is known, else 0. QuvGetNodes: the newest state's
// node count (0 when none), whatever the cell's presence. QuvRead: the newest image, zeros after
// it. While the cell is offline, has sent no state for the watcher's staleAfter, or its own read
// failed (its newest state is not live and no read), QuvRead fails with 389 whose description
// names the cell and why, in the display's language ("cell hall2-5: offline", "cell hall2-5: no
// state for 3 min", "cell hall2-5: not live: REASON"): the picture shows as not live for that reason. A cell that
// is not live only for its error protocol delivers its image, and this display judges it alike.
std::unique_ptr<platform::Driver> remoteCellDriver(std::shared_ptr<const PlantWatcher> watcher, std::string cell);

// "45 s" below a minute, else whole minutes ("3 min").
std::string silenceText(std::chrono::steady_clock::duration d);

}  // namespace quv::mqtt
