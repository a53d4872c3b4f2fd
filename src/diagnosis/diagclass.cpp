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
    for (int k = 0; k < 4; ++k) out.header.Add(next());
    // The node groups become item 5 only when all are complete, so that a failure among them
    // leaves the header as the only items, as the failure path counts them.
    Collection<ValueGroup> nodes;
    for (int32_t i = 1; i <= n; ++i) {
        for (int k = 0; k < 6; ++k) group.Add(next());
        nodes.Add(std::move(group));
        group = {};
    }
    out.nodes = std::move(nodes);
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

int16_t DiagClass::read(UnpackedData& tmpQuvData, bool unpackUnchanged)
{
    tmpQuvData = {};
    std::string description;
    try {
        return bSimulateQuv ? ReadSimulationData(tmpQuvData, unpackUnchanged) : ReadDriverData(tmpQuvData, unpackUnchanged);
    } catch (const std::exception& e) {
        const Failure f = asFailure(e);
        description = f.description();
        // A call that missed its deadline is told apart from one that failed: the driver may
        // still answer later, and the host shows why the picture is not live.
        const auto outcome =
            f.number() == errDriverNotAnswering ? PollOutcomeClass::DriverNotAnswering : PollOutcomeClass::DriverCallFailed;
        // A cell watched from afar says which cell and why in its description: that is the
        // subject the picture shows.
        readFailure_ = {outcome, f.number(), f.number() == errRemoteCellNotLive ? description : std::string()};
    }
    log(" DiagClass.QuvReadData :" + description);
    tmpQuvData = {};
    return kFailed;
}

int16_t DiagClass::ReadDriverData(UnpackedData& tmpQuvData, bool unpackUnchanged)
{
    int32_t n = 0;
    driver_.QuvGetNodes(n);
    std::vector<int32_t>& raw = buffer_;
    raw.assign(platform::kDriverImageSize, 0);
    driver_.QuvRead(raw.data(), n);

    // The first header byte may count reads, so it never makes data "changed".
    const bool same = raw.size() == cLastRaw.size() &&
                      (raw.size() <= 1 || std::equal(raw.begin() + 1, raw.end(), cLastRaw.begin() + 1));
    // Unchanged values for the same count unpack as the last changed read did, the first
    // header byte aside, which must still be a byte.
    if (same && !unpackUnchanged && n == lastCount_ && raw[0] >= 0 && raw[0] <= 255) return kUnchanged;

    UnpackedData data;
    ValueGroup group;
    try {
        unpackImage(raw, n, data, group);
    } catch (const std::exception&) {
        // The six raw values after the complete items stand in for the error protocol, so that
        // the model still learns something from a faulty image. Failures here reach QuvReadData.
        const int32_t c = data.Count();
        for (int32_t k = c + 1; k <= c + 6; ++k) group.Add(rawValue(raw, k));
        data.trailer = std::move(group);
        tmpQuvData = std::move(data);
        return kUnpackFailed;
    }

    if (!same) {
        cLastRaw.swap(raw);
        lastCount_ = n;
    } else if (!unpackUnchanged) {
        return kUnchanged;
    }
    tmpQuvData = std::move(data);
    return same ? kUnchanged : kChanged;
}

int16_t DiagClass::ReadSimulationData(UnpackedData& tmpQuvData, bool unpackUnchanged)
{
    // A missing or malformed file gives result 0 without a log line; the next poll reads it anew.
    std::string path;
    std::shared_ptr<const SimulationImage> image;
    if (turnImage_) {
        path = std::move(turnPath_);
        image = std::move(turnImage_);
        turnImage_.reset();
    } else {
        path = simulationPath();
        try {
            image = simulation_.look(path);
        } catch (const std::exception& e) {
            readFailure_ = simulationReadFailure(path, asFailure(e).number());
            return kFailed;
        }
    }
    try {
        if (image->countFailure) throw *image->countFailure;
        const int16_t n = image->count;
        if (image->rawFailure) throw *image->rawFailure;
        const std::vector<int32_t>& raw = image->raw;

        // Every value is a byte already: the same values for the same count unpack as before.
        const bool changed = raw != cLastRaw;
        if (!changed && !unpackUnchanged && n == lastCount_) return kUnchanged;

        UnpackedData data;
        ValueGroup group;
        unpackImage(raw, n, data, group);

        if (changed) {
            cLastRaw = raw;
            lastCount_ = n;
        } else if (!unpackUnchanged) {
            return kUnchanged;
        }
        tmpQuvData = std::move(data);
        return changed ? kChanged : kUnchanged;
    } catch (const std::exception& e) {
        readFailure_ = {PollOutcomeClass::SimFileNotParseable, asFailure(e).number(), platformPath(path)};
        return kFailed;
    }
}

}  // namespace quv
