// ini-get FILE SECTION KEY, ini-set FILE SECTION KEY VALUE: the INI helpers from outside.
#include <ostream>

#include "commands.h"
#include "support/json.h"
#include "platform/inifile.h"

namespace quv::cli {
using quv::JsonWriter;

int cmdIniGet(const Args& args, std::ostream& out)
{
    if (args.size() != 3) throw UsageError{"ini-get takes FILE SECTION KEY"};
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
    return 0;
}

}  // namespace quv::cli
