/*
 * Starts the circuit model through CircuitStartup, whose steps run in a callback that decides
 * which failures are tolerated. The outcome is judged once begin returns: a failed build or a lost
 * driver helper is reported on standard error and gives false, otherwise the first read is handed
 * over in start.
 */
#include "toolstartup.h"

#include <iostream>
#include <optional>

#include "diagnosis/circuitstartup.h"
#include "support/failure.h"
#include "support/guarded.h"

namespace quv::cli {

bool startToolModel(const char* command, bool sim, EventRecorder& recorder, ToolStart& start)
{
    CircuitStartup::switchLoggingOn();
    const CircuitServices services;
    std::optional<Failure> buildFailure;
    CircuitStartup startup(start.circuit, services, sim, [&](CircuitStartup::Step s, const std::function<void()>& f) {
        // Once Build has failed, later steps are refused without being run.
        if (buildFailure) return false;
        if (s == CircuitStartup::Step::Build) return tryStep(f, [&](const Failure& fail) { buildFailure = fail; });
        // A failure here is only printed; buildFailure stays empty, so the command goes on.
        if (s == CircuitStartup::Step::CountSimulationNodes)
            return tryStep(f, [&](const Failure& fail) {
                std::cerr << "quvdiag-cli: " << command << ": simulation node count: " << fail.description() << "\n";
            });
        f();
        return true;
    });
    const std::optional<bool> started = startup.begin(&recorder, &recorder);
    if (buildFailure) {
        std::cerr << "quvdiag-cli: " << command << ": the circuit model could not be built: " << buildFailure->description()
                  << " (" << buildFailure->number() << ")\n";
        return false;
    }
    // A driver helper that cannot run (not installed, not executable, ending at once) leaves
    // nothing to read: the command fails with its reason instead of printing an empty circuit.
    if (!sim && start.circuit) {
        const ReadFailure& why = start.circuit->lastReadFailure();
        if (why.number == errDriverHelperLost) {
            std::cerr << "quvdiag-cli: " << command << ": the driver cannot be reached: " << why.subject << " ("
                      << why.number << ")\n";
            return false;
        }
    }
    // An empty result of begin counts as false: finish is skipped, yet the first read and its
    // result are still filled in and the function returns true.
    if (started.value_or(false)) startup.finish();
    start.firstRead = startup.firstRead();
    start.firstResult = startup.firstResult();
    return true;
}

}  // namespace quv::cli
