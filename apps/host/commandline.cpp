/*
 * Turns the words of the command line into the settings the program starts with, or into an exit
 * status when it should not start. Qt's own options are taken out first and kept apart;
 * QCommandLineParser reads the rest against a table. Then come the values, the switches and the
 * check that they go together, in that order, because the later steps read what the earlier ones
 * stored. Nothing is started here: text goes to the two streams the caller hands in, and a mistake
 * ends the parse with its reason.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>

#include "hostmqtt.h"
#include "quvdiag_version.h"

namespace quv::host {

namespace {

// Written by hand and printed for --help as well as after wrong usage. The parser is given no
// descriptions, so an option added to kOptions has to be described here too.
const char* kUsage =
    "Usage: quvdiag-host [OPTION]... [QT-OPTION]...\n"
    "The operator program of QuvDiag: the diagnosis display of a robot cell's safety circuit, every host\n"
    "operation on keys, menus and soft keys, the error panel and the change history.\n"
    "\n"
    "Options:\n"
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
    "                     without a display: the VNC password file viewers must know (make it with\n"
    "                     `(umask 077; vncpasswd -f >FILE)`, which reads the password from standard\n"
    "                     input; only its owner may read it); else VncPasswordFile= in [Platform]\n"
    "                     of the settings\n"
    "  --vnc-control      without a display: viewers may use keys and mouse (else they only watch)\n"
    "  --publish          publish the cell's state to the MQTT broker of [MQTT] in the settings (docs/mqtt.md)\n"
    "  --sparkplug        with --publish: also as a Sparkplug B edge node of the group of [Sparkplug] in the\n"
    "                     settings (docs/sparkplug.md)\n"
    "  --watch            the plant view: every cell publishing to that broker, worst first; choosing one\n"
    "                     opens its circuit, read-only (docs/plant-view.md)\n"
    "  --cell NAME        with --watch: open that cell's circuit as soon as its state arrives\n"
    "  -platform NAME     Qt's platform plugin (xcb, wayland, offscreen ...); Qt's other options (-style S,\n"
    "                     -qwindowgeometry G, -reverse ...) go to Qt as well\n"
    "  -h, --help         this text\n"
    "  --version          the program's name and version\n"
    "\n"
    "An option's value follows it or is joined to it with '=' (--zoom 2, --zoom=2); --publish and --watch\n"
    "exclude each other. Without a display it serves itself over VNC on 127.0.0.1 only (needs Xvfb and\n"
    "x11vnc), on a private X server, and only with a password file: without one it refuses to start.\n"
    "\n"
    "Exit status: 0 done, 1 a failure (said on standard error), 2 wrong usage or a wrong script.\n";

// Qt's own options, which go to Qt as Qt takes them; every other option is the program's.
struct QtOption {
    std::string_view name;
    // A Flag takes no value. A Value takes the text after '=' or else the next word. A JoinedValue
    // stays one word, '=' included, and never takes the next word.
    enum Kind { Flag, Value, JoinedValue } kind;
};
// Searched before the program's own options, so a name that stood in both tables would go to Qt.
// An option in neither table ends up with the program's parser, which refuses it as unknown.
constexpr QtOption kQtOptions[] = {
    {"platform", QtOption::Value},      {"platformpluginpath", QtOption::Value}, {"platformtheme", QtOption::Value},
    {"plugin", QtOption::Value},        {"qwindowgeometry", QtOption::Value},    {"qwindowicon", QtOption::Value},
    {"qwindowtitle", QtOption::Value},  {"session", QtOption::Value},            {"display", QtOption::Value},
    {"geometry", QtOption::Value},      {"name", QtOption::Value},               {"style", QtOption::Value},
    {"stylesheet", QtOption::Value},    {"qmljsdebugger", QtOption::JoinedValue}, {"widgetcount", QtOption::Flag},
    {"reverse", QtOption::Flag},        {"nograb", QtOption::Flag},              {"dograb", QtOption::Flag},
    {"sync", QtOption::Flag},
};

// The name comes without its dashes and must match in full, letter case included; nullptr leaves
// the word to the program.
const QtOption* qtOption(std::string_view name)
{
    for (const QtOption& q : kQtOptions)
        if (q.name == name) return &q;
    return nullptr;
}

struct Split {
    std::vector<std::string> qt;  // Qt's options, each value a word of its own (-platform NAME)
    QStringList ours;             // the program's name and the rest
    bool platformGiven = false;
    // Empty when nothing was wrong. The loop goes on after a mistake, so of several the last one
    // is kept.
    std::string error;
};

// Takes Qt's options out of args (-name or --name, their values after them or after '=').
Split splitQtOptions(const std::vector<std::string>& args)
{
    Split s;
    // The parser skips the first word as the program's name, so there has to be one even when args
    // is empty.
    s.ours << QString::fromLocal8Bit(args.empty() ? "quvdiag-host" : args.front().c_str());
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // From "--" on, every word goes to the program's parser, "--" itself too, so that the
        // parser stops reading options at the same place.
        if (a == "--") optionsEnded = true;
        const std::string_view word = std::string_view(a).substr(a.starts_with("--") ? 2 : 1);
        const auto eq = word.find('=');
        // For --platform=xcb the word is platform=xcb and the name looked up is platform; Qt then
        // gets the two words -platform and xcb. Without '=' eq is npos and the whole word is the
        // name.
        const QtOption* q = optionsEnded || !a.starts_with("-") ? nullptr : qtOption(word.substr(0, eq));
        if (!q) {
            s.ours << QString::fromLocal8Bit(a.c_str());
            continue;
        }
        const std::string name = "-" + std::string(word.substr(0, eq));
        s.platformGiven = s.platformGiven || q->name == "platform";
        // Passed on as one word with a single dash: --reverse gives -reverse, and
        // --qmljsdebugger=x gives -qmljsdebugger=x.
        if (q->kind == QtOption::JoinedValue || (q->kind == QtOption::Flag && eq == std::string_view::npos)) {
            s.qt.push_back("-" + std::string(word));
        } else if (q->kind == QtOption::Flag) {
            s.error = "Unexpected value after '" + name + "'.";
        } else if (eq != std::string_view::npos) {
            s.qt.insert(s.qt.end(), {name, std::string(word.substr(eq + 1))});
        } else if (i + 1 < args.size()) {
            // Stepping i over the value keeps the loop from reading it as an option. It is taken
            // whatever it looks like, a leading dash included.
            s.qt.insert(s.qt.end(), {name, args[++i]});
        } else {
            s.error = "Missing value after '" + name + "'.";
        }
    }
    return s;
}

// The program's options, each with the name of its value (empty: a switch).
const std::pair<const char*, const char*> kOptions[] = {
    {"config", "FILE"},  {"sim", ""},      {"zoom", "F"},       {"size", "WxH"},
    {"lang", "L"},       {"lamps", ""},    {"glyphs", ""},      {"script", "FILE"},
    {"snapshot", "FILE"}, {"history-file", "FILE"}, {"panel", "P"}, {"vnc-password-file", "FILE"},
    {"vnc-control", ""}, {"publish", ""},  {"watch", ""},       {"cell", "NAME"},
    {"sparkplug", ""},   {"version", ""},
};

void declareOptions(QCommandLineParser& p)
{
    // A single dash introduces one-letter options: -sim is read as -s -i -m and refused. The
    // program's long names therefore need two dashes, while Qt's options go with one or two.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    p.addOption(QCommandLineOption(QStringList{"h", "help"}));
    for (const auto& [name, value] : kOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        // The value name is what makes the parser demand a value; an option without one is a
        // switch, and --sim=1 is refused.
        if (*value) o.setValueName(QString::fromLatin1(value));
        p.addOption(o);
    }
}

// nullopt when the option was not given, which differs from an empty value (--cell=). Of an option
// given twice the last value counts.
std::optional<std::string> valueOf(const QCommandLineParser& p, const char* name)
{
    if (!p.isSet(name)) return std::nullopt;
    return p.value(name).toStdString();
}

// The values that need a look beyond being there; the reason when one is wrong.
std::string takeValues(const QCommandLineParser& p, HostCommandLine& o)
{
    if (const auto v = valueOf(p, "zoom")) {
        char* end = nullptr;
        const double z = std::strtod(v->c_str(), &end);
        // The end pointer refuses trailing text such as 2x, and !(z > 0) also catches NaN, which z
        // <= 0 would let through.
        if (v->empty() || end != v->c_str() + v->size() || !(z > 0) || z > 8) return "--zoom takes a factor from above 0 to 8";
        o.host.zoom = z;
    }
    if (const auto v = valueOf(p, "size")) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // The fourth field is there to catch trailing text: 640x480 fills three, 640x480px four
        // and 640 only one, so just the first passes.
        if (std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
            return "--size takes WIDTHxHEIGHT in pixels, e.g. 640x480";
        o.host.size = QSize(w, h);
    }
    if (const auto v = valueOf(p, "panel")) {
        if (*v != "errors" && *v != "history") return "--panel takes errors or history";
        o.host.showHistory = *v == "history";
    }
    if (const auto v = valueOf(p, "cell")) {
        if (v->empty()) return "--cell needs a NAME";
        o.cell = *v;
    }
    // Made absolute against the working directory of this moment, so that a later change of
    // directory does not lead to another file.
    if (const auto v = valueOf(p, "vnc-password-file")) o.vncPasswordFile = std::filesystem::absolute(*v);
    if (const auto v = valueOf(p, "history-file"))
        o.host.historyFile = QString::fromStdString(std::filesystem::absolute(*v).string());
    if (const auto v = valueOf(p, "config")) o.config = *v;
    o.lang = valueOf(p, "lang");
    o.script = valueOf(p, "script");
    o.snapshot = valueOf(p, "snapshot");
    return {};
}

// Has to run after takeValues, whose snapshot decides whether the window's size and split are
// remembered.
void takeSwitches(const QCommandLineParser& p, HostCommandLine& o)
{
    o.host.sim = p.isSet("sim");
    o.host.lamps = p.isSet("lamps");
    o.glyphs = p.isSet("glyphs");
    o.vncControl = p.isSet("vnc-control");
    o.publish = p.isSet("publish");
    o.sparkplug = p.isSet("sparkplug");
    o.watch = p.isSet("watch");
    // A snapshot's window neither reads nor writes the remembered size and split.
    o.host.remember = !o.snapshot;
}

// Why the options do not go together; empty when they do.
std::string conflictOf(const HostCommandLine& o)
{
    // The first rule broken is the one reported: --watch --sparkplug fails on the missing
    // --publish.
    if (o.publish && o.watch) return "--publish and --watch exclude each other";
    if (o.cell && !o.watch) return "--cell goes with --watch";
    if (o.sparkplug && !o.publish) return "--sparkplug goes with --publish";
    if (o.watch && (o.host.sim || o.host.historyFile.size() > 0 || o.script))
        return "--watch shows remote cells: --sim, --history-file and --script do not apply";
    return {};
}

}  // namespace

// Gives the options or the exit status: 0 after --help or --version, 2 for wrong usage, 1 for a
// feature this build lacks. Help and version are answered before the values are checked, so --help
// --zoom 99 prints the text, but a word the parser refuses still comes first.
std::variant<HostCommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto usage = [&](const std::string& message) {
        err << "quvdiag-host: " << message << "\n" << kUsage;
        return 2;
    };
    Split split = splitQtOptions(args);
    if (!split.error.empty()) return usage(split.error);
    QCommandLineParser p;
    declareOptions(p);
    // parse, unlike process, returns false on a mistake instead of printing it and ending the
    // program.
    if (!p.parse(split.ours)) return usage(p.errorText().toStdString());
    if (p.isSet("help")) {
        out << kUsage;
        return 0;
    }
    if (p.isSet("version")) {
        out << "quvdiag-host " << QUVDIAG_VERSION_STRING << "\n";
        return 0;
    }
    if (!p.positionalArguments().isEmpty()) return usage("unexpected argument '" + p.positionalArguments().front().toStdString() + "'");
    HostCommandLine o;
    // Laid out like argv: the program's name first, then Qt's options.
    o.qtArguments.push_back(args.empty() ? std::string("quvdiag-host") : args.front());
    o.qtArguments.insert(o.qtArguments.end(), split.qt.begin(), split.qt.end());
    o.platformGiven = split.platformGiven;
    if (const std::string wrong = takeValues(p, o); !wrong.empty()) return usage(wrong);
    takeSwitches(p, o);
    if (const std::string conflict = conflictOf(o); !conflict.empty()) return usage(conflict);
    // Checked after the usage rules, so that wrong usage gives 2 in every build; 1 means that the
    // words were right but this build cannot do it.
    if ((o.publish || o.watch) && !mqttBuiltIn()) {
        err << "quvdiag-host: built without MQTT (libmosquitto): --publish and --watch are not available\n";
        return 1;
    }
    // Only reached with --publish set, since conflictOf refuses --sparkplug without it.
    if (o.sparkplug && !sparkplugBuiltIn()) {
        err << "quvdiag-host: built without Sparkplug B (libprotobuf): --sparkplug is not available\n";
        return 1;
    }
    return o;
}

}  // namespace quv::host
