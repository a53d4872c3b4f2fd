#pragma once
// Host operations that pass failures on hand the host a quv::Failure and nothing else.
#include <exception>

#include "support/guarded.h"

namespace quv::shell {

template <class Step>
decltype(auto) passOn(Step&& step)
{
    try {
        return step();
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        throw asFailure(e);
    }
}

}  // namespace quv::shell
