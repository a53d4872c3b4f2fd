#pragma once
// The failure number a call throws, 0 when it returns normally.
#include <functional>

#include "support/failure.h"

namespace quv::test {

inline int failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Failure& e) {
        return e.number();
    }
    return 0;
}

}  // namespace quv::test
