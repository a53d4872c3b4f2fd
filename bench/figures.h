#pragma once
// The figure quoted of a set of samples: their median, which one slow or one lucky sample does
// not move.
#include <algorithm>
#include <vector>

namespace quv::bench {

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace quv::bench
