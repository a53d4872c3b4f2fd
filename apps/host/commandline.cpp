#include "commandline.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "hostmqtt.h"

namespace quv::host {

namespace {

const char* kUsage =
    "usage: quvdiag-host [--config FILE] [--sim] [--zoom F] [--size WxH] [--lang L] [--lamps] [--glyphs]\n"
    "                    [--script FILE] [--snapshot FILE.png] [--history-file FILE] [--panel errors|history]\n"
    "                    [--vnc-password-file FILE] [--vnc-control] [--publish | --watch [--cell NAME]]\n"
    "                    [-platform NAME]\n"
    "  --config FILE      the platform settings file (else $QUVDIAG_CONFIG, else /etc/quvdiag/quvdiag.conf)\n"
    "  --sim              read the simulation file instead of the driver\n"
    "  --zoom F           show the display at F pixels per 15 twips (1, 1.5, 2 ...), scrolling when it does\n"
    "                     not fit; without it the display scales to fit the window\n"
    "  --size WxH         the window's starting size in pixels (never larger than the screen)\n"
    "  --lang L           the language of texts (de, en)\n"
    "  --lamps            show the state lamps of the node elements (GraphState)\n"
    "  --glyphs           show every state by a glyph as well as by its colour\n"
    "  --script FILE      host operations to run after start-up (the language of quvdiag-cli script)\n"
    "  --snapshot FILE    start, run the script, render the window to a PNG file and exit\n"
    "                     (the window's remembered size and split are neither read nor written)\n"
    "  --history-file FILE\n"
    "                     keep the change history in FILE as CSV (read back at start; docs/history.md)\n"
    "  --panel P          the panel below the display at start: errors (the default) or history\n"
    "  --vnc-password-file FILE\n"
    "                     without a display: the x11vnc password file viewers must know (make it with\n"
    "                     `x11vnc -storepasswd FILE`); else VncPasswordFile= in [Platform] of the settings\n"
    "  --vnc-control      without a display: viewers may use keys and mouse (else they only watch)\n"
    "  --publish          publish the cell's state to the MQTT broker of [MQTT] in the settings (docs/mqtt.md)\n"
    "  --watch            the plant view: every cell publishing to that broker, worst first; choosing one\n"
    "                     opens its circuit, read-only (docs/plant-view.md)\n"
    "  --cell NAME        with --watch: open that cell's circuit as soon as its state arrives\n"
    "Without a display it serves itself over VNC on 127.0.0.1 only (needs Xvfb and x11vnc), and only\n"
    "with a password file: without one it refuses to start.\n";

// Why the options do not go together; empty when they do.
std::string conflictOf(const HostCommandLine& o)
{
    if (o.publish && o.watch) return "--publish and --watch exclude each other";
    if (o.cell && !o.watch) return "--cell goes with --watch";
    if (o.watch && (o.host.sim || o.host.historyFile.size() > 0 || o.script))
        return "--watch shows remote cells: --sim, --history-file and --script do not apply";
    return {};
}

struct Parse {
    const std::vector<std::string>& args;
    std::size_t i = 1;
    HostCommandLine o;
    std::string error;

    std::optional<std::string> value()
    {
        if (i + 1 >= args.size()) return std::nullopt;
        return args[++i];
    }
    bool fail(const std::string& why)
    {
        error = why;
        return false;
    }
    bool zoom()
    {
        auto v = value();
        char* end = nullptr;
        const double z = v ? std::strtod(v->c_str(), &end) : 0;
        if (!v || end != v->c_str() + v->size() || !(z > 0) || z > 8) return fail("--zoom takes a factor from above 0 to 8");
        o.host.zoom = z;
        return true;
    }
    bool size()
    {
        auto v = value();
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (!v || std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
            return fail("--size takes WIDTHxHEIGHT in pixels, e.g. 640x480");
        o.host.size = QSize(w, h);
        return true;
    }
    template <class T>
    bool into(T& target, const char* need)
    {
        auto v = value();
        if (!v || v->empty()) return fail(need);
        target = *v;
        return true;
    }
    bool one(const std::string& a);
};

bool Parse::one(const std::string& a)
{
    if (a == "--config") return into(o.config, "--config needs a FILE");
    if (a == "--sim") return o.host.sim = true;
    if (a == "--lamps") return o.host.lamps = true;
    if (a == "--glyphs") return o.glyphs = true;
    if (a == "--zoom") return zoom();
    if (a == "--size") return size();
    if (a == "--vnc-password-file") {
        if (!into(o.vncPasswordFile, "--vnc-password-file needs a FILE")) return false;
        o.vncPasswordFile = std::filesystem::absolute(*o.vncPasswordFile);
        return true;
    }
    if (a == "--history-file") {
        std::string file;
        if (!into(file, "--history-file needs a FILE")) return false;
        o.host.historyFile = QString::fromStdString(std::filesystem::absolute(file).string());
        return true;
    }
    if (a == "--panel") {
        std::string p;
        if (!into(p, "--panel takes errors or history") || (p != "errors" && p != "history")) return fail("--panel takes errors or history");
        o.host.showHistory = p == "history";
        return true;
    }
    if (a == "--publish") return o.publish = true;
    if (a == "--watch") return o.watch = true;
    if (a == "--cell") return into(o.cell, "--cell needs a NAME");
    if (a == "--vnc-control") return o.vncControl = true;
    if (a == "--lang") return into(o.lang, "--lang needs a language");
    if (a == "--script") return into(o.script, "--script needs a FILE");
    if (a == "--snapshot") return into(o.snapshot, "--snapshot needs a FILE.png");
    if (a == "-platform" || a == "--platform") {
        o.platformGiven = true;
        o.qtArguments.push_back(a);
        if (i + 1 < args.size()) o.qtArguments.push_back(args[++i]);
        return true;
    }
    // Qt's own options (-style, -qwindowgeometry, ...) go to Qt.
    if (a.starts_with("-")) {
        o.qtArguments.push_back(a);
        return true;
    }
    return fail("unexpected argument '" + a + "'");
}

}  // namespace

std::variant<HostCommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Parse p{args, 1, {}, {}};
    p.o.qtArguments.push_back(args.empty() ? std::string("quvdiag-host") : args.front());
    const auto usage = [&](const std::string& message) {
        err << "quvdiag-host: " << message << "\n" << kUsage;
        return 2;
    };
    for (; p.i < args.size(); ++p.i) {
        if (args[p.i] == "-h" || args[p.i] == "--help") {
            out << kUsage;
            return 0;
        }
        if (!p.one(args[p.i])) return usage(p.error);
    }
    if (const std::string conflict = conflictOf(p.o); !conflict.empty()) return usage(conflict);
    // A snapshot's window neither reads nor writes the remembered size and split.
    if (p.o.snapshot) p.o.host.remember = false;
    if ((p.o.publish || p.o.watch) && !mqttBuiltIn()) {
        err << "quvdiag-host: built without MQTT (libmosquitto): --publish and --watch are not available\n";
        return 1;
    }
    return p.o;
}

}  // namespace quv::host
