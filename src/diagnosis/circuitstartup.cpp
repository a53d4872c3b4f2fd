/*
 * Carries the model from nothing to its first records in steps that share the model slot, first_
 * and firstResult_. When the runner swallows a failure, later steps still run on whatever these
 * hold. begin() fills them and answers from iInitOk; finish() uses them and belongs after a
 * begin() that answered true.
 */
#include "diagnosis/circuitstartup.h"

#include "diagnosis/diagclass.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationfile.h"
#include "platform/logger.h"
#include "support/basic.h"
#include "support/failure.h"

namespace quv {

bool CircuitStartup::switchLoggingOn()
{
    if (!cLogger::logFileExists()) return false;
    QuvGlobal().bLogOn = true;
    return true;
}

CircuitStartup::CircuitStartup(std::unique_ptr<QuvCircuit>& model, const CircuitServices& services, bool simData,
                               Runner run)
    : model_(model), services_(services), simData_(simData), run_(std::move(run)), firstResult_(DiagClass::kFailed)
{
}

QuvCircuit& CircuitStartup::circuit() const
{
    if (!model_) throw Failure(errObjectNotSet);
    return *model_;
}

std::optional<bool> CircuitStartup::begin(QuvCircuitListener* listener, QuvCircuitListener* constructionListener)
{
    // DiagClass copies this flag in its constructor, so it is set before the build step.
    QuvGlobal().bSimData = simData_;
    run_(Step::Build, [&] {
        auto model = std::make_unique<QuvCircuit>(services_, constructionListener);
        model->setListener(listener);
        // Moved in last: if construction throws, the slot keeps what it held.
        model_ = std::move(model);
    });
    if (simData_) {
        run_(Step::CountSimulationNodes, [&] {
            QuvCircuit& c = circuit();
            c.iInitOk = 0;
            const std::string& file = services_.simulationFile;
            c.iExistNode = CByte(file.empty() ? GetSimNodeCount() : GetSimNodeCount(file));
        });
    }
    run_(Step::FirstRead, [&] { firstResult_ = circuit().DiagRead(first_); });

    bool started = false;
    // An empty slot fails this step too, giving nullopt instead of false.
    if (!run_(Step::CheckStarted, [&] { started = circuit().iInitOk == 0; })) return std::nullopt;
    return started;
}

bool CircuitStartup::finish()
{
    run_(Step::SetDataType, [&] { circuit().SetDataType(simData_); });
    bool haveNodes = false;
    run_(Step::AdoptFirstRead, [&] {
        haveNodes = first_.Count() >= 1;
        // A first read with Count() 0 leaves cNodes untouched.
        if (haveNodes) circuit().cNodes = first_;
    });
    return haveNodes;
}

}  // namespace quv
