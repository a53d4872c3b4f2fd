#pragma once
// The calls the shell makes into pieces of the control that are not built yet: layouts,
// marking, navigation, the configuration view, configuration reading and saving. Each defaults to doing nothing (the layouts report that they laid nothing out), so
// the shell runs in full around them; tests replace them to watch the shell call them.
// When a piece lands, its seam is replaced by the call into the piece.
#include <cstdint>
#include <functional>
#include <string>

namespace quv {
class QuvCircuit;
}
namespace quv::elements {
class QuvDiagNode;
}

namespace quv::control {

struct DisplaySeams {
    // The model reads the configuration file; its result is not used by the shell.
    std::function<void(QuvCircuit&)> ReadConfDat = [](QuvCircuit&) {};
    // The large and the compact layout; true when the node graph was laid out.
    std::function<bool()> SetCircuit = [] { return false; };
    std::function<bool()> SetCircuitCompact = [] { return false; };
    std::function<bool(int16_t)> SetNodeConfig = [](int16_t) { return false; };
    // Marks node NodeNr.
    std::function<void(int16_t)> MarkNode = [](int16_t) {};
    // A node element's marking was assigned (its robot group name).
    std::function<void(elements::QuvDiagNode&, std::string&)> NewRobot = [](elements::QuvDiagNode&, std::string&) {};

    std::function<void()> SetNext = [] {};
    std::function<void()> SetPrevious = [] {};
    std::function<void()> SetTop = [] {};
    std::function<void()> SetBottom = [] {};
    std::function<void()> Zoom = [] {};
    std::function<void()> UnZoom = [] {};
    std::function<void(std::string&)> ShowConf = [](std::string&) {};
    std::function<void()> SaveConf = [] {};
    std::function<void(int16_t&)> ChangeNode = [](int16_t&) {};
    std::function<bool()> EditNode = [] { return false; };
};

}  // namespace quv::control
