#pragma once
// Hears the events of node elements, synchronously; a handler may call back into the element.
// Arguments are passed by reference and may be changed by the handler.
#include <cstdint>
#include <string>

namespace quv::elements {

class QuvDiagNode;

class NodeListener {
public:
    virtual ~NodeListener() = default;
    // The icon file of the element's size could not be loaded (ErrNr 1).
    virtual void SendError(QuvDiagNode& node, int16_t& ErrNr) = 0;
    // bMarked was assigned; strRobo is the element's robot group name (its strRobot).
    virtual void NewRobot(QuvDiagNode& node, std::string& strRobo) = 0;
};

}  // namespace quv::elements
