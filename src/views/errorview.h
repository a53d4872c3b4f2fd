#pragma once
// The error view: the pending errors of the circuit in the detail grid, one row each, and the
// description of the selected error. Rows are rewritten only where their text changed, so an
// unchanged row keeps its colours.
#include <cstdint>

namespace quv::control {
class DisplayContext;
}

namespace quv::views {

class ErrorView {
public:
    explicit ErrorView(control::DisplayContext& ctx) : ctx_(ctx) {}
    ErrorView(const ErrorView&) = delete;
    ErrorView& operator=(const ErrorView&) = delete;

    // Opens the view. Every failure after polling paused is logged and skipped; polling is as
    // before when it returns, whatever failed (off when ResetQuv stopped it meanwhile).
    void ShowErr();
    // Writes the row texts for n pending errors; failures are logged and skipped.
    void SetErrData(int16_t n);
    // Makes row current and describes it; failures are logged and skipped.
    void SetErrDesc(int16_t row);

    // The number of pending errors: communication errors and the global count of the marked node.
    int16_t pendingErrors() const;

private:
    control::DisplayContext& ctx_;
};

}  // namespace quv::views
