// text KEY, platform: look-ups that show what the platform layer found.
#include <ostream>

#include "commands.h"
#include "support/json.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "support/language.h"

namespace quv::cli {
using quv::JsonWriter;

// The key is handed on as typed, and the exit code is 0 whatever text the look-up returns.
int cmdText(const Args& args, std::ostream& out)
{
    if (args.size() != 1) throw UsageError{"text takes one KEY"};
    out << GetDBString(args[0]) << "\n";
    return 0;
}

int cmdPlatform(const Args& args, std::ostream& out)
{
    if (!args.empty()) throw UsageError{"platform takes no arguments"};
    // main applies --lang before it installs the platform, so "language" shows the override, not
    // the value from the settings file.
    const auto& s = platform::current().settings();
    JsonWriter w;
    w.beginObject()
        .key("settings").value(s.file.string())
        .key("registry").value(s.registry.string())
        .key("driveC").value(s.driveC.string())
        .key("driver").value(s.driver.string())
        .key("language").value(s.language)
        .key("catalogues").value(s.catalogues.string())
        .key("codec").value(s.codec)
        .key("installDir").value(GetInstallDir())
        .endObject();
    // Printed only once the object is complete, so a failure while it is built leaves no half line
    // on out.
    out << w.str() << "\n";
    return 0;
}

}  // namespace quv::cli
