#include "diagnosis/simulationsource.h"

#include <sys/stat.h>

#include "diagnosis/simulationfile.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "support/basic.h"
#include "support/guarded.h"

namespace quv {

SimulationImage SimulationImage::parse(std::string_view text)
{
    SimulationImage image;
    const std::vector<std::string_view> fields = splitSimulationFieldViews(text);
    try {
        if (fields.size() < 2) throw Failure(errInputPastEnd);
        image.count = simulationNodeCountOf(fields[1]);
    } catch (const std::exception& e) {
        image.countFailure = asFailure(e);
    }
    try {
        image.raw.reserve(fields.size() > 2 ? fields.size() - 2 : 0);
        for (std::size_t i = 2; i < fields.size(); ++i) image.raw.push_back(CByte(CDbl(fields[i])));
    } catch (const std::exception& e) {
        image.raw.clear();
        image.rawFailure = asFailure(e);
    }
    return image;
}

// The reader reports its failures itself: a refused file is no note on standard error.
SimulationSource::SimulationSource() : file_({}, platform::limits::kSimulation, false) {}

std::shared_ptr<const SimulationImage> SimulationSource::look(const std::string& path)
{
    const platform::Platform& p = platform::current();
    if (&p != platform_) {
        // Another installation: another codec, and paths mapped anew.
        platform_ = &p;
        file_.setPath({});
        image_.reset();
    }
    std::filesystem::path native;
    struct stat status {};
    const bool there = p.locate(path, native, status);
    file_.setPath(native);
    // The stat of locating the file tells its version: it is not asked twice.
    const platform::WatchedFile::Look look = there ? file_.look(status) : file_.look();
    if (look == platform::WatchedFile::Look::Unreadable) {
        image_.reset();
        throw file_.failure();
    }
    if (look == platform::WatchedFile::Look::Changed || !image_)
        image_ = std::make_shared<const SimulationImage>(SimulationImage::parse(p.codec().toUtf8(file_.bytes())));
    return image_;
}

}  // namespace quv
