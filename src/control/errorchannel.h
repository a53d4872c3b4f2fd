#pragma once
#include <cstdint>

namespace quv::control {

// The control's handlers of error reports (the shell implements them). Pieces that report an
// error themselves (saving the configuration) call them through the context.
class ErrorChannel {
public:
    virtual void c_QuvCircuit_QuvClassError(int16_t& ErrNo, int16_t& Index) = 0;
    virtual void QuvDiagNode_SendError(int16_t& Index, int16_t& ErrNr) = 0;

protected:
    ~ErrorChannel() = default;
};

}  // namespace quv::control
