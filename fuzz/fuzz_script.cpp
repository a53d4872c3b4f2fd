// Scripts of host operations (what `quvdiag-cli script` and the host program's --script read)
// from arbitrary text, run on a headless control of the scratch installation: a script runs to
// its end (exit code 0) or stops at a line that is no command (wrong usage); a failing operation
// becomes a failure line and nothing else escapes; every line printed is one JSON object.
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnosis/quvglobal.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "script/script.h"
#include "support/text.h"

namespace {

// A tick polls the simulation file; thousands of them make one input run for seconds without
// reaching new code. Lines asking for more than a few ticks are left out.
std::string withFewTicks(std::string_view text)
{
    std::string kept;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string_view t = quv::trimBlanks(line);
        if (t.starts_with("tick") && t.size() > 7) continue;  // "tick NN" at most
        kept.append(line).append("\n");
    }
    return kept;
}

// Bytes from 0x80 up stand only inside strings (a text that is no UTF-8 keeps its bytes), which
// the library would refuse: each becomes a letter, so that the library reads the line's shape.
bool isOneObject(std::string line)
{
    for (char& c : line)
        if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
    return nlohmann::json::parse(line, nullptr, false).is_object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv;
    fuzz::usePlatform();
    static const bool language = [] {
        platform::installLanguage(platform::current().settings());
        return true;
    }();
    (void)language;
    resetQuvGlobal();

    std::istringstream in(withFewTicks(fuzzInput(data, size)));
    std::ostringstream out;
    try {
        FUZZ_CHECK(script::runScript(in, out) == 0);
    } catch (const script::UsageError& e) {
        FUZZ_CHECK(e.message.starts_with("script line "));
    }
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);)
        FUZZ_CHECK_MSG(isOneObject(line), line);
    return 0;
}
