#include "diagnosis/simulationsource.h"

#include <sys/stat.h>

#include <algorithm>

#include "diagnosis/simulationfields_p.h"
#include "diagnosis/simulationfile.h"
#include "platform/platform.h"
#include "platform/textfile.h"
#include "support/basic.h"
#include "support/guarded.h"

namespace quv {

namespace {

// A field of one to three digits is a byte when it is at most 255 (the common case, 200 a file);
// anything else takes the general conversion, which also fails as it must.
uint8_t byteOf(std::string_view f)
{
    if (!f.empty() && f.size() <= 3) {
        int v = 0;
        bool digits = true;
        for (const char c : f) {
            digits = digits && c >= '0' && c <= '9';
            v = v * 10 + (c - '0');
        }
        if (digits && v <= 255) return static_cast<uint8_t>(v);
    }
    return CByte(CDbl(f));
}

}  // namespace

SimulationImage SimulationImage::parse(std::string_view text)
{
    SimulationImage image;
    // A value takes two bytes of text at the least.
    image.raw.reserve(text.size() / 2);
    // The fields as they come: the title, the count, then the values.
    std::size_t n = 0;
    detail::forEachSimulationField(text, SIZE_MAX, [&](std::string_view f) {
        if (n == 1) {
            try {
                image.count = simulationNodeCountOf(f);
            } catch (const std::exception& e) {
                image.countFailure = asFailure(e);
            }
        } else if (n >= 2 && !image.rawFailure) {
            try {
                image.raw.push_back(byteOf(f));
            } catch (const std::exception& e) {
                image.rawFailure = asFailure(e);
            }
        }
        ++n;
    });
    if (n < 2) image.countFailure = Failure(errInputPastEnd);
    if (image.rawFailure) image.raw.clear();
    return image;
}

// The reader reports its failures itself: a refused file is no note on standard error.
SimulationSource::SimulationSource(bool kernelNotices) : file_({}, platform::limits::kSimulation, false)
{
    if (kernelNotices && platform::WatchedFileNotices::shared().active()) {
        notices_ = &platform::WatchedFileNotices::shared();
        file_.setNotices(notices_);
        // A look with notices mostly finds a file that changed; the file was always opened
        // whatever lay in its place (without waiting), as the text reader does.
        file_.setOpensFirst(true);
    }
}

std::shared_ptr<const SimulationImage> SimulationSource::look(const std::string& path)
{
    const platform::Platform& p = platform::current();
    if (&p != platform_) {
        // Another installation: another codec, and paths mapped anew.
        platform_ = &p;
        file_.setPath({});
        mappedFrom_.clear();
        image_.reset();
    }
    platform::WatchedFile::Look look;
    if (notices_) {
        notices_->collect();
        if (path != mappedFrom_) {
            file_.setPath(p.locate(path));
            mappedFrom_ = path;
        }
        look = file_.look();
        // Nothing where the path led: mapped anew, as locating it does then.
        if (look == platform::WatchedFile::Look::Unreadable && file_.failure().number() == errFileNotFound) {
            if (const std::filesystem::path native = p.locate(path); native != file_.path()) {
                file_.setPath(native);
                look = file_.look();
            }
        }
    } else {
        std::filesystem::path native;
        struct stat status {};
        const bool there = p.locate(path, native, status);
        file_.setPath(native);
        // The stat of locating the file tells its version: it is not asked twice.
        look = there ? file_.look(status) : file_.look();
    }
    if (look == platform::WatchedFile::Look::Unreadable) {
        image_.reset();
        throw file_.failure();
    }
    if (look == platform::WatchedFile::Look::Changed || !image_) {
        // Every codec keeps ASCII as it is, and a simulation file is mostly nothing else.
        const std::string& bytes = file_.bytes();
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        image_ = std::make_shared<const SimulationImage>(
            ascii ? SimulationImage::parse(bytes) : SimulationImage::parse(p.codec().toUtf8(bytes)));
    }
    return image_;
}

}  // namespace quv
