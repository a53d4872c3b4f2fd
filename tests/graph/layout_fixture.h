#pragma once
// A display whose model holds node records set by the test and nothing laid out yet, so that a
// test runs a layout itself. The model simulates: no driver is started.
#include <cstdint>
#include <memory>
#include <vector>

#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "elements/quvdiagnode.h"
#include "shell/shell_fixture.h"

namespace quv::test {

class LayoutTest : public ShellTest {
protected:
    // count ready nodes; types[i] is the module type of node i + 1 (TPX when not given).
    QuvCircuit& model(int count, const std::vector<uint8_t>& types = {})
    {
        QuvGlobal().bSimData = true;
        if (!display) make();
        auto c = std::make_unique<QuvCircuit>(services().circuit);
        for (int i = 1; i <= count; ++i) {
            QuvNode n;
            n.lDiagData = {static_cast<uint8_t>(i), 0xFF, 0xFF, 0xFF, 0xFF,
                           static_cast<std::size_t>(i - 1) < types.size() ? types[static_cast<std::size_t>(i - 1)] : uint8_t{15}};
            c->cNodes.Add(n);
        }
        display->context().c_QuvCircuit = std::move(c);
        return *display->circuit();
    }

    graph::CircuitLayout& layout() { return shell::internals(*display).layout; }
    control::DisplayForm& form() { return display->form(); }
    elements::QuvDiagNode& node(int16_t i) { return display->form().QuvDiagNode(i); }
};

}  // namespace quv::test
