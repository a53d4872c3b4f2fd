// describe TEXT [--errprot b0,...,b6]: the description lines of an error row text, for the given
// error protocol (all 0 unless given).
#include <ostream>
#include <string>

#include "commands.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "platform/logger.h"
#include "support/basic.h"
#include "support/json.h"

namespace quv::cli {

namespace {

// Seven bytes separated by commas, each 0 to 255.
ErrProtRecord errProtOption(const std::string& text)
{
    ErrProtRecord r{};
    std::size_t from = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const std::size_t comma = text.find(',', from);
        const bool last = i + 1 == r.size();
        // A comma must follow each of the first six parts and none may follow the seventh, so
        // short and long lists both end here: "1,2,3" finds no comma at i = 2, and eight parts
        // still show one at i = 6.
        if ((comma == std::string::npos) != last) throw UsageError{"--errprot takes seven bytes b0,b1,...,b6, not '" + text + "'"};
        const std::string part = text.substr(from, last ? std::string::npos : comma - from);
        double v = 0;
        try {
            v = CDbl(part);
        } catch (const Failure&) {
            throw UsageError{"--errprot: '" + part + "' is no byte"};
        }
        // The range tests run before the cast, because converting a double that int cannot hold is
        // undefined; the round trip then refuses fractions, as 12.5 comes back as 12.
        if (v < 0 || v > 255 || v != static_cast<double>(static_cast<int>(v))) throw UsageError{"--errprot: '" + part + "' is no byte"};
        r[i] = static_cast<uint8_t>(v);
        // After the seventh part comma is npos and the sum wraps to 0, but the loop ends before
        // from is read again.
        from = comma + 1;
    }
    return r;
}

}  // namespace

int cmdDescribe(const Args& args, std::ostream& out)
{
    std::string text;
    // A flag of its own, as an empty argument is a valid TEXT that text.empty() could not tell
    // from none.
    bool haveText = false;
    ErrProtRecord prot{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--errprot") {
            if (i + 1 >= args.size()) throw UsageError{"--errprot needs seven bytes"};
            prot = errProtOption(args[++i]);
        } else if (!haveText) {
            text = args[i];
            haveText = true;
        } else {
            throw UsageError{"describe takes TEXT [--errprot b0,b1,b2,b3,b4,b5,b6], not '" + args[i] + "'"};
        }
    }
    if (!haveText) throw UsageError{"describe needs a TEXT"};

    // As the control: logging when the installation's log file exists.
    QuvGlobal().bSimData = true;
    if (cLogger::logFileExists()) QuvGlobal().bLogOn = true;
    const QuvCircuit circuit;
    QuvGlobal().ErrProt = prot;

    JsonWriter w;
    w.beginObject().key("lines").beginArray();
    for (const auto& line : circuit.GetErrDescr(text)) w.value(line.value);
    w.endArray().endObject();
    out << w.str() << "\n";
    return 0;
}

}  // namespace quv::cli
