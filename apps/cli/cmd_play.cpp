// play SCENARIO [--to FILE] [--loop] [--cycles N] [--speed F]: writes the scenario's images into
// the simulation file (or FILE) on its schedule, so that a running display shows the changes.
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>

#include "circuit_json.h"
#include "commands.h"
#include "diagnosis/simulationfile.h"
#include "platform/filereplace.h"
#include "platform/platform.h"
#include "platform/sleeper.h"
#include "platform/textfile.h"
#include "scenario.h"
#include "support/failure.h"
#include "support/json.h"

namespace quv::cli {

namespace {

std::string nativePath(const std::string& path) { return platform::current().mapPath(path).string(); }

}  // namespace

int runPlay(const Scenario& scenario, const std::string& target, const PlayOptions& options, platform::Sleeper& sleeper,
            std::ostream& out)
{
    if (scenario.steps.empty()) throw Failure(errInvalidCall, "the scenario has no steps");
    const std::string file = nativePath(target);
    ScenarioImage image;
    // Without an image of its own at the start, the scenario changes what the file holds now.
    if (scenario.changesOf(scenario.steps.front()).front().kind != ScenarioChange::Kind::Image)
        image = parseSimulationText(platform::readTextFile(file, platform::limits::kSimulation));
    if (!scenario.title.empty()) image.title = scenario.title;

    const double period = scenario.duration();
    // The image an Image change put in place is written from the scenario's values, copied only
    // when a later change alters it: a scenario's images are not held twice.
    const ScenarioChange* shown = nullptr;
    for (int32_t cycle = 1; options.cycles == 0 || cycle <= options.cycles; ++cycle) {
        double now = 0;
        for (const ScenarioStep& step : scenario.steps) {
            if (step.at > now) {
                const double wait = (step.at - now) / options.speed * 1000.0;
                sleeper.pause(std::chrono::milliseconds(static_cast<int64_t>(std::llround(wait))));
                now = step.at;
            }
            bool changed = false;
            for (const ScenarioChange& c : scenario.changesOf(step)) {
                if (c.kind == ScenarioChange::Kind::End) continue;
                changed = true;
                if (c.kind == ScenarioChange::Kind::Image) {
                    // As applyChange puts an image in place: its node count and values, the title kept.
                    image.nodes = c.node;
                    shown = &c;
                    continue;
                }
                if (shown) {
                    const std::span<const int32_t> v = scenario.valuesOf(*shown);
                    image.values.assign(v.begin(), v.end());
                    shown = nullptr;
                }
                applyChange(image, scenario, c);
            }
            if (!changed) continue;
            const std::string text =
                shown ? simulationText(image.title, image.nodes, scenario.valuesOf(*shown)) : image.toSimulationText();
            // Replaced whole, so that a display reading it meanwhile sees the old or the new image.
            if (!platform::replaceFileAtomically(file, text))
                throw Failure(errPathFileAccess, "cannot write " + file);
            JsonWriter w;
            w.beginObject().key("cycle").value(cycle).key("at").value(step.at).key("nodes").value(image.nodes);
            w.key("file").value(file).endObject();
            out << w.str() << "\n" << std::flush;
        }
        if (period <= 0 && options.cycles == 0) break;  // nothing to wait for: one cycle only
    }
    return 0;
}

int cmdPlay(const Args& args, std::ostream& out)
{
    std::string scenarioFile;
    std::string target;
    PlayOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--to" && i + 1 < args.size()) {
            target = args[++i];
        } else if (a == "--loop") {
            options.cycles = 0;
        } else if (a == "--cycles" && i + 1 < args.size()) {
            options.cycles = integerOption("--cycles", args[++i], 1);
        } else if (a == "--speed" && i + 1 < args.size()) {
            const std::string& s = args[++i];
            char* end = nullptr;
            options.speed = std::strtod(s.c_str(), &end);
            if (end != s.c_str() + s.size() || !(options.speed > 0) || !std::isfinite(options.speed))
                throw UsageError{"--speed takes a factor above 0, not '" + s + "'"};
        } else if (scenarioFile.empty() && !a.starts_with("--")) {
            scenarioFile = a;
        } else {
            throw UsageError{"play takes SCENARIO [--to FILE] [--loop | --cycles N] [--speed F], not '" + a + "'"};
        }
    }
    if (scenarioFile.empty()) throw UsageError{"play needs a SCENARIO file"};
    const Scenario scenario = readScenarioFile(scenarioFile);
    if (target.empty()) target = defaultSimulationFile();
    return runPlay(scenario, target, options, platform::realSleeper(), out);
}

}  // namespace quv::cli
