#pragma once
// The driver wrapper: the only code that talks to the safety-circuit driver, or in simulation
// reads the same image from the simulation file. It unpacks the image into groups and tells
// whether the data changed since the last read.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/polloutcome.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/simulationsource.h"
#include "diagnosis/unpackeddata.h"
#include "platform/lazylogger.h"
#include "platform/watchedfilenotices.h"

namespace quv {
namespace platform {
class Driver;
class Sleeper;
}  // namespace platform

class DiagClass {
public:
    // Result codes of QuvReadData.
    static constexpr int16_t kChanged = 6;
    static constexpr int16_t kUnchanged = 5;
    static constexpr int16_t kUnpackFailed = 8;
    static constexpr int16_t kFailed = 0;

    // simulationFile: the file read when simulating; empty means the installation's one,
    // looked up at every read.
    DiagClass(platform::Driver& driver, platform::Sleeper& sleeper, std::string simulationFile = {});
    ~DiagClass();
    DiagClass(const DiagClass&) = delete;
    DiagClass& operator=(const DiagClass&) = delete;

    // True when the driver reports a start for base address quvVal.
    bool mQuvInit(int16_t quvVal);
    // Shuts the driver down; always false. Failures reach the caller.
    bool QuvTerminat();
    // The node count into NodeNr (255 on failure); a negative NodeNr instead forgets the last
    // raw data, so the next read counts as changed.
    bool mQuvGetNodes(int16_t& NodeNr);
    // The last count request failed because the driver reported fewer than one node (its 255
    // then means "no nodes", not a count that never settled or a call that failed).
    bool noNodesReported() const noexcept { return noNodes_; }
    // 6 changed, 5 unchanged, 8 unpack failure (tmpQuvData then ends in six values taken as the
    // error protocol), 0 failure (tmpQuvData empty).
    int16_t QuvReadData(UnpackedData& tmpQuvData);
    // The same for a caller that keeps the records of the last changed read: an unchanged read
    // (5) leaves tmpQuvData empty instead of unpacking the image again. The result is always
    // that of QuvReadData.
    int16_t QuvReadChanges(UnpackedData& tmpQuvData);
    // The same for a caller that unpacks nothing itself: image receives, for results 6 and 5,
    // the values of this read (image position 0 first, valid until the next read; they fit the
    // image for the count, every value a byte) and the node count they were read for; for
    // result 8 what QuvReadData would hand back. The result is always that of QuvReadData.
    struct ImageRead {
        const std::vector<int32_t>* raw = nullptr;
        int32_t count = 0;
        UnpackedData failed;
    };
    int16_t QuvReadImage(ImageRead& image);

    // One poll: a count request and the read that follows it. Within a turn the simulation
    // file is looked at once, by the count request, and the read takes the image it found;
    // without a turn each call looks at the file itself. A read of a turn whose count request
    // found no image (the file missing or unreadable then) looks at the file itself. A look at
    // an aged file that nothing changed is one stat (simulationsource.h).
    // A turn is also one round of the kernel's notices (platform/watchedfilenotices.h): the
    // registry lookup and the simulation file's look collect them once.
    class PollTurn {
    public:
        explicit PollTurn(DiagClass& w) noexcept : w_(w) { w_.turnOpen_ = true; }
        ~PollTurn();
        PollTurn(const PollTurn&) = delete;
        PollTurn& operator=(const PollTurn&) = delete;

    private:
        DiagClass& w_;
        platform::WatchedFileNotices::Round round_;
    };

    // Why the last QuvReadData gave 0 (its failure and what it concerned); only meaningful
    // after such a read.
    const ReadFailure& lastReadFailure() const noexcept { return readFailure_; }

    // The raw values of the last read that counted as changed, exactly as the driver or the
    // simulation file delivered them, as far as that read's node count reaches: 4 header
    // values, 6 per node, 6 of the error protocol. Empty before such a read and after the raw
    // data were forgotten.
    std::vector<int32_t> lastChangedImage() const;

    bool bSimulateQuv = false;
    int16_t bDataChanged = 0;  // kept for callers, not used here

private:
    int16_t read(UnpackedData& tmpQuvData, bool unpackUnchanged);
    // The one read behind the three: image as QuvReadImage gives it; tmpQuvData, when given,
    // the data of QuvReadData (unpackUnchanged) or QuvReadChanges.
    int16_t read(ImageRead& image, UnpackedData* tmpQuvData, bool unpackUnchanged);
    int16_t ReadDriverData(ImageRead& image);
    int16_t ReadSimulationData(ImageRead& image);
    std::string simulationPath() const;
    void log(const std::string& message);

    platform::Driver& driver_;
    platform::Sleeper& sleeper_;
    std::string simulationFile_;
    std::vector<int32_t> cLastRaw;  // raw values of the last read that counted as changed
    int32_t lastCount_ = -1;        // the node count that read was unpacked for
    std::vector<int32_t> buffer_;   // the raw values of a read, kept so that a poll allocates nothing
    SimulationSource simulation_;
    // What the count request of the open turn found in the simulation file.
    bool turnOpen_ = false;
    std::shared_ptr<const SimulationImage> turnImage_;
    std::string turnPath_;
    bool noNodes_ = false;
    ReadFailure readFailure_;
    LazyLogger logger_{QuvGlobal().bLogOn};
};

// Unpacks raw values (raw[0] is image position 0) for n nodes into out, converting each value to
// a byte. On failure (a value outside 0 to 255, or more values needed than raw holds) it throws
// and leaves in out the items completed so far and in group the one that was being built.
void unpackImage(const std::vector<int32_t>& raw, int32_t n, UnpackedData& out, ValueGroup& group);

}  // namespace quv
