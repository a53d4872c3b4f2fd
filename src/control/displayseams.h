#pragma once
// The calls the shell makes into pieces of the control that are not built yet: the
// configuration view and saving. Each defaults to doing nothing, so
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
    std::function<void(std::string&)> ShowConf = [](std::string&) {};
    std::function<void()> SaveConf = [] {};
    std::function<void(int16_t&)> ChangeNode = [](int16_t&) {};
    std::function<bool()> EditNode = [] { return false; };
};

}  // namespace quv::control
