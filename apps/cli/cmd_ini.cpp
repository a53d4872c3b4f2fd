// ini-get FILE SECTION KEY, ini-set FILE SECTION KEY VALUE: the INI helpers from outside.
#include <filesystem>
#include <ostream>

#include "commands.h"
#include "platform/inifile.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "support/failure.h"
#include "support/json.h"

namespace quv::cli {
using quv::JsonWriter;

namespace {

// The display reads a file it cannot read as a missing one; a tool that is asked for one value
// says why instead: a FIFO, a device, a file over the INI limit or one without read permission
// fails here. A missing file (and a path on another drive) gives the missing-value answer.
void checkReadable(const std::string& file)
{
    std::filesystem::path native;
    try {
        native = platform::current().mapPath(file);
    } catch (const Failure&) {
        return;
    }
    try {
        platform::readFileBytes(native, platform::limits::kIni);
    } catch (const Failure& f) {
        if (f.number() != errFileNotFound) throw Failure(f.number(), "ini-get: " + f.description());
    }
}

}  // namespace

int cmdIniGet(const Args& args, std::ostream& out)
{
    if (args.size() != 3) throw UsageError{"ini-get takes FILE SECTION KEY"};
    checkReadable(args[0]);
    std::string value;
    const bool found = ReadIniString(args[0], args[1], args[2], value);
    JsonWriter w;
    w.beginObject().key("found").value(found).key("value").value(value).endObject();
    out << w.str() << "\n";
    return 0;
}

int cmdIniSet(const Args& args, std::ostream& out)
{
    if (args.size() != 4) throw UsageError{"ini-set takes FILE SECTION KEY VALUE"};
    const bool ok = WriteIniString(args[0], args[1], args[2], args[3]);
    JsonWriter w;
    w.beginObject().key("ok").value(ok).endObject();
    out << w.str() << "\n";
    // The answer line stays for callers that read it; the exit code and the reason tell the rest.
    if (!ok)
        throw Failure(errPathFileAccess, "ini-set: [" + args[1] + "] " + args[2] + " cannot be written to " + args[0] +
                                             ": the file or its folder is missing or read-only, or the section, key or"
                                             " value cannot stand on one line of an INI file");
    return 0;
}

}  // namespace quv::cli
