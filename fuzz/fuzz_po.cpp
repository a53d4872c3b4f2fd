// The PO catalogue parser on arbitrary text: it either fails with 5 and a description that
// names the file and a line, or yields texts that are all looked up again as written, none
// of them with an empty key or text; a catalogue loaded from such a file answers every key.
#include <set>

#include "fuzz_support.h"
#include "platform/textfile.h"
#include "platform/catalogue.h"
#include "support/failure.h"

namespace {
namespace fs = std::filesystem;
using namespace quv;
using platform::PoCatalogue;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzzInput(data, size);
    const std::string origin = "fz.po";

    std::vector<platform::PoEntry> entries;
    try {
        entries = PoCatalogue::parseEntries(text, origin);
    } catch (const Failure& f) {
        FUZZ_CHECK_MSG(f.number() == errInvalidCall, f.description());
        FUZZ_CHECK_MSG(f.description().starts_with(origin + ":"), f.description());
        // The whole-catalogue parse meets the same fault.
        bool failed = false;
        try {
            PoCatalogue::parse(text, origin);
        } catch (const Failure& g) {
            failed = g.number() == errInvalidCall;
        }
        FUZZ_CHECK(failed);
        return 0;
    }
    int previousLine = 0;
    for (const auto& e : entries) {
        FUZZ_CHECK_MSG(e.line > previousLine, "entries out of file order");
        previousLine = e.line;
    }

    std::map<std::string, std::string, std::less<>> texts;
    try {
        texts = PoCatalogue::parse(text, origin);
    } catch (const Failure& f) {
        // Only a key given twice fails once the entries were read.
        FUZZ_CHECK_MSG(f.number() == errInvalidCall, f.description());
        FUZZ_CHECK_MSG(f.description().find("already given") != std::string::npos, f.description());
        std::set<std::string> keys;
        bool twice = false;
        for (const auto& e : entries)
            if (!e.hasContext && !keys.insert(e.key).second) twice = true;
        FUZZ_CHECK(twice);
        return 0;
    }
    FUZZ_CHECK(texts.size() <= entries.size());
    for (const auto& [key, value] : texts) {
        FUZZ_CHECK(!key.empty());
        FUZZ_CHECK(!value.empty());
    }

    // Loaded from a file, the catalogue answers each of its keys with a text that is never empty.
    static const fs::path folder = [] {
        fs::create_directories(fuzz::scratchDir() / "po");
        return fuzz::scratchDir() / "po";
    }();
    fuzz::writeBytes(folder / "fz.po", text);
    if (text.size() > platform::limits::kCatalogue) {
        int32_t refused = 0;
        try {
            PoCatalogue(folder, "fz");
        } catch (const Failure& f) {
            refused = f.number();
        }
        FUZZ_CHECK(refused == errFileTooLarge);
        return 0;
    }
    PoCatalogue catalogue(folder, "fz");
    FUZZ_CHECK(catalogue.texts() == texts);
    for (const auto& [key, value] : texts) {
        FUZZ_CHECK(!catalogue.GetLanguageString("", key).empty());
        const std::string filled = catalogue.GetLanguageStringParams("", key, "P");
        if (value.find("%1") == std::string::npos) FUZZ_CHECK(filled == value);
    }
    return 0;
}
