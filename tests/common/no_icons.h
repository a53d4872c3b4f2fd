#pragma once
// An icon loader that finds no icon file, so that node elements fall back to their built-in look.
#include <string>

#include "elements/iconloader.h"

namespace quv::test {

class NoIcons : public elements::IconLoader {
public:
    bool load(const std::string&) override { return false; }
};

}  // namespace quv::test
