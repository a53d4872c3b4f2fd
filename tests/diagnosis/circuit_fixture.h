#pragma once
// A circuit model over the fake driver and the counting sleeper.
#include <memory>
#include <vector>

#include "diagnosis/quvcircuit.h"
#include "diagnosis_fixture.h"
#include "fake_driver.h"

namespace quv::test {

class CircuitTest : public DiagnosisTest {
protected:
    static constexpr const char* kIniFile = "C:\\DOV\\Roboter\\Init\\QUVDIAG.INI";
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";

    CircuitServices services()
    {
        CircuitServices s;
        s.makeDriver = [this] {
            ++driversMade;
            return std::make_unique<DriverProxy>(driver);
        };
        s.sleeper = &sleeper;
        return s;
    }
    std::unique_ptr<QuvCircuit> build(QuvCircuitListener* constructionListener = nullptr)
    {
        return std::make_unique<QuvCircuit>(services(), constructionListener);
    }
    // A driver that starts at the first base address and reports nodes.
    void healthyDriver(const std::vector<NodeImage>& nodes, std::vector<int32_t> trailer = {0, 0, 0, 0, 0, 0})
    {
        driver.initResults[QuvCircuit::kBaseAddress1] = 1;
        driver.setNodeCounts({static_cast<int32_t>(nodes.size())});
        driver.image = driverImage(nodes, std::move(trailer));
    }

    FakeDriver driver;
    CountingSleeper sleeper;
    int driversMade = 0;
};

// A model in simulation mode (nothing started) with the given node records.
inline std::unique_ptr<QuvCircuit> circuitWithNodes(const std::vector<DiagData>& nodes)
{
    const bool sim = QuvGlobal().bSimData;
    QuvGlobal().bSimData = true;
    auto c = std::make_unique<QuvCircuit>();
    QuvGlobal().bSimData = sim;
    for (const auto& d : nodes) c->cNodes.Add(QuvNode{d, {}});
    return c;
}

}  // namespace quv::test
