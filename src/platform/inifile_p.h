#pragma once
// The INI lookup on file contents already in memory, for readers that must not depend on the
// installed platform (the platform settings are read before there is one).
#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace quv::platform::detail {

// The value of key in the first section named section, trimmed of blanks and (when unquote)
// with one pair of enclosing quotes removed; nullopt when the section or the key is missing.
std::optional<std::string> profileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                                        const Codec& codec, bool unquote = true);

}  // namespace quv::platform::detail
