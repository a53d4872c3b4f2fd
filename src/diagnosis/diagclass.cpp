#include "diagnosis/diagclass.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationfile.h"
#include "platform/driver.h"
#include "platform/logger.h"
#include "platform/platform.h"
#include "platform/sleeper.h"
#include "support/basic.h"
#include "support/failure.h"
#include "support/guarded.h"

namespace quv {

namespace {

constexpr int16_t kMaxNodes = 32;
constexpr int kCountRetries = 10;
constexpr std::chrono::milliseconds kCountPause{70};

std::string descriptionOf(const std::exception& e) { return asFailure(e).description(); }

// The native path a Windows path stands for, or the path itself when it cannot be mapped.
std::string platformPath(const std::string& path)
{
    try {
        return platform::current().mapPath(path).string();
    } catch (...) {
        return path;
    }
}

// Tells a missing simulation file from a name taken by something else and from a file that
// could not be read; asked only after a read failed, so the good path pays nothing for it.
ReadFailure simulationReadFailure(const std::string& path, int32_t number)
{
    const std::string native = platformPath(path);
    if (number == errFileNotFound) return {PollOutcomeClass::SimFileMissing, number, native};
    std::error_code ec;
    const auto status = std::filesystem::status(native, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return {PollOutcomeClass::SimFileNotAFile, number, native};
    if (ec || !std::filesystem::exists(status)) return {PollOutcomeClass::SimFileMissing, number, native};
    return {PollOutcomeClass::SimFileUnreadable, number, native};
}

// Raw value k, counted from 1 as the image positions are stored.
int32_t rawValue(const std::vector<int32_t>& raw, int32_t k)
{
    if (k < 1 || static_cast<std::size_t>(k) > raw.size()) throw Failure(errSubscript);
    return raw[static_cast<std::size_t>(k - 1)];
}

}  // namespace

void unpackImage(const std::vector<int32_t>& raw, int32_t n, UnpackedData& out, ValueGroup& group)
{
    out = {};
    group = {};
    std::size_t pos = 0;
    const auto next = [&]() -> int32_t {
        if (pos >= raw.size()) throw Failure(errSubscript);
        return CByte(raw[pos++]);
    };
    out.header.reserve(4);
    for (int k = 0; k < 4; ++k) out.header.Add(next());
    // The node groups become item 5 only when all are complete, so that a failure among them
    // leaves the header as the only items, as the failure path counts them.
    Collection<ValueGroup> nodes;
    // Room for the groups the values can fill (a count beyond them fails below).
    if (n > 0) nodes.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), raw.size() / 6));
    for (int32_t i = 1; i <= n; ++i) {
        group.reserve(6);
        for (int k = 0; k < 6; ++k) group.Add(next());
        nodes.Add(std::move(group));
        group = {};
    }
    out.nodes = std::move(nodes);
    group.reserve(6);
    for (int k = 0; k < 6; ++k) group.Add(next());
    out.trailer = std::move(group);
    group = {};
}

DiagClass::DiagClass(platform::Driver& driver, platform::Sleeper& sleeper, std::string simulationFile)
    : driver_(driver), sleeper_(sleeper), simulationFile_(std::move(simulationFile))
{
    log("DiagClass logging Start");
    bSimulateQuv = QuvGlobal().bSimData;
}

DiagClass::~DiagClass()
{
    try {
        log("DiagClass logging End");
    } catch (...) {
        // Nothing can be reported from here.
    }
}

void DiagClass::log(const std::string& message) { logger_.Log(message); }

std::string DiagClass::simulationPath() const
{
    return simulationFile_.empty() ? defaultSimulationFile() : simulationFile_;
}

DiagClass::PollTurn::~PollTurn()
{
    w_.turnOpen_ = false;
    w_.turnImage_.reset();
    w_.turnPath_.clear();
}

bool DiagClass::mQuvInit(int16_t quvVal)
{
    std::string description;  // stays empty when the driver merely reported failure
    try {
        int32_t status = quvVal;
        driver_.QuvInit(status);
        if (status > 0) return true;
    } catch (const std::exception& e) {
        description = descriptionOf(e);
    }
    log(" DiagClass.mQuvInit:" + description);
    return false;
}

std::vector<int32_t> DiagClass::lastChangedImage() const
{
    const std::size_t reach = 4 + 6 * static_cast<std::size_t>(std::max(lastCount_, 0)) + 6;
    return {cLastRaw.begin(), cLastRaw.begin() + static_cast<std::ptrdiff_t>(std::min(reach, cLastRaw.size()))};
}

bool DiagClass::QuvTerminat()
{
    driver_.QuvDeInit();
    return false;
}

bool DiagClass::mQuvGetNodes(int16_t& NodeNr)
{
    if (NodeNr < 0) {
        cLastRaw.clear();
        lastCount_ = -1;
        return true;
    }
    noNodes_ = false;
    std::string description;
    try {
        if (bSimulateQuv) {
            const std::string path = simulationPath();
            turnImage_.reset();
            std::shared_ptr<const SimulationImage> image = simulation_.look(path);
            // The read of this turn takes the image from here: one look at the file a poll.
            if (turnOpen_) {
                turnImage_ = image;
                turnPath_ = path;
            }
            if (image->countFailure) throw *image->countFailure;
            NodeNr = image->count;
            return true;
        }
        int32_t c = 0;
        driver_.QuvGetNodes(c);
        noNodes_ = c < 1;
        if (c >= 1) {
            // A driver that is still counting reports more than 32; a settled one is asked twice.
            for (int retry = 0; retry < kCountRetries; ++retry) {
                sleeper_.pause(kCountPause);
                driver_.QuvGetNodes(c);
                if (c <= kMaxNodes) break;
            }
            NodeNr = CInt(c);
            return c <= kMaxNodes;
        }
    } catch (const std::exception& e) {
        description = descriptionOf(e);
    }
    NodeNr = 255;
    log(" DiagClass.mQuvGetNodes:" + description);
    return false;
}

int16_t DiagClass::QuvReadData(UnpackedData& tmpQuvData) { return read(tmpQuvData, true); }

int16_t DiagClass::QuvReadChanges(UnpackedData& tmpQuvData) { return read(tmpQuvData, false); }

int16_t DiagClass::QuvReadImage(ImageRead& image)
{
    image = {};
    return read(image, nullptr, false);
}

int16_t DiagClass::read(UnpackedData& tmpQuvData, bool unpackUnchanged)
{
    ImageRead image;
    return read(image, &tmpQuvData, unpackUnchanged);
}

int16_t DiagClass::read(ImageRead& image, UnpackedData* tmpQuvData, bool unpackUnchanged)
{
    if (tmpQuvData) *tmpQuvData = {};
    std::string description;
    try {
        const int16_t rc = bSimulateQuv ? ReadSimulationData(image) : ReadDriverData(image);
        if (tmpQuvData) {
            if (rc == kUnpackFailed) {
                *tmpQuvData = std::move(image.failed);
            } else if (rc == kChanged || (rc == kUnchanged && unpackUnchanged)) {
                // The values fit the image (the read checked them): this unpack cannot fail.
                ValueGroup group;
                unpackImage(*image.raw, image.count, *tmpQuvData, group);
            }
        }
        return rc;
    } catch (const std::exception& e) {
        const Failure f = asFailure(e);
        description = f.description();
        // A call that missed its deadline is told apart from one that failed: the driver may
        // still answer later, and the host shows why the picture is not live.
        const auto outcome =
            f.number() == errDriverNotAnswering ? PollOutcomeClass::DriverNotAnswering : PollOutcomeClass::DriverCallFailed;
        // A cell watched from afar says which cell and why in its description, and a lost
        // driver helper what became of it (not found, ended by a signal): that is the subject
        // the picture shows.
        const bool tellsWhy = f.number() == errRemoteCellNotLive || f.number() == errDriverHelperLost;
        readFailure_ = {outcome, f.number(), tellsWhy ? description : std::string()};
    }
    log(" DiagClass.QuvReadData :" + description);
    if (tmpQuvData) *tmpQuvData = {};
    image = {};
    return kFailed;
}

namespace {

// Whether raw holds what unpacking it for n nodes takes: 4 header values, 6 per node and 6 of
// the protocol, each a byte.
bool fitsImage(const std::vector<int32_t>& raw, int32_t n)
{
    const std::size_t needed = 4 + 6 * static_cast<std::size_t>(std::max(n, 0)) + 6;
    if (raw.size() < needed) return false;
    return std::all_of(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(needed),
                       [](int32_t v) { return v >= 0 && v <= 255; });
}

}  // namespace

int16_t DiagClass::ReadDriverData(ImageRead& image)
{
    int32_t n = 0;
    driver_.QuvGetNodes(n);
    std::vector<int32_t>& raw = buffer_;
    raw.assign(platform::kDriverImageSize, 0);
    driver_.QuvRead(raw.data(), n);

    // The first header byte may count reads, so it never makes data "changed".
    const bool same = raw.size() == cLastRaw.size() &&
                      (raw.size() <= 1 || std::equal(raw.begin() + 1, raw.end(), cLastRaw.begin() + 1));
    if (!fitsImage(raw, n)) {
        UnpackedData data;
        ValueGroup group;
        try {
            unpackImage(raw, n, data, group);
        } catch (const std::exception&) {
            // The six raw values after the complete items stand in for the error protocol, so
            // that the model still learns something from a faulty image. Failures here reach
            // QuvReadData.
            const int32_t c = data.Count();
            for (int32_t k = c + 1; k <= c + 6; ++k) group.Add(rawValue(raw, k));
            data.trailer = std::move(group);
        }
        image.failed = std::move(data);
        return kUnpackFailed;
    }
    if (!same) {
        cLastRaw.swap(raw);
        lastCount_ = n;
    }
    // The values of this read: the first header byte is this read's also when nothing changed.
    image.raw = same ? &buffer_ : &cLastRaw;
    image.count = n;
    return same ? kUnchanged : kChanged;
}

int16_t DiagClass::ReadSimulationData(ImageRead& image)
{
    // A missing or malformed file gives result 0 without a log line; the next poll reads it anew.
    std::string path;
    std::shared_ptr<const SimulationImage> file;
    if (turnImage_) {
        path = std::move(turnPath_);
        file = std::move(turnImage_);
        turnImage_.reset();
    } else {
        path = simulationPath();
        try {
            file = simulation_.look(path);
        } catch (const std::exception& e) {
            readFailure_ = simulationReadFailure(path, asFailure(e).number());
            return kFailed;
        }
    }
    try {
        if (file->countFailure) throw *file->countFailure;
        const int16_t n = file->count;
        if (file->rawFailure) throw *file->rawFailure;
        const std::vector<int32_t>& raw = file->raw;
        // Every value is a byte already: what an unpack of too few values throws.
        if (!fitsImage(raw, n)) throw Failure(errSubscript);
        if (raw != cLastRaw) {
            cLastRaw = raw;
            lastCount_ = n;
            image.raw = &cLastRaw;
            image.count = n;
            return kChanged;
        }
        image.raw = &cLastRaw;
        image.count = n;
        return kUnchanged;
    } catch (const std::exception& e) {
        readFailure_ = {PollOutcomeClass::SimFileNotParseable, asFailure(e).number(), platformPath(path)};
        return kFailed;
    }
}

}  // namespace quv
