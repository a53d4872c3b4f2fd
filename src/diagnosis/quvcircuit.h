#pragma once
// The circuit model: starts the driver, polls it, turns the driver image into node records,
// remembers the driver's error protocol (QuvGlobal().ErrProt) and evaluates node states. It
// owns one driver wrapper, created on first use, and forwards to it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagdata.h"
#include "diagnosis/nodestates.h"
#include "diagnosis/polloutcome.h"
#include "diagnosis/quvglobal.h"
#include "platform/driver.h"
#include "platform/lazylogger.h"
#include "support/collection.h"
#include "support/guarded.h"

namespace quv {

class DiagClass;
namespace platform {
class Sleeper;
}  // namespace platform

// Hears the model's error reports (QuvClassError), synchronously; the handler may call back
// into the model. Both arguments are passed by reference and may be changed.
class QuvCircuitListener {
public:
    virtual ~QuvCircuitListener() = default;
    virtual void QuvClassError(int16_t& ErrNo, int16_t& Index) = 0;
};

// The driver library that the platform settings name, through the channel they name.
std::unique_ptr<platform::Driver> openConfiguredDriver();

// What the model takes from outside. The defaults are the production ones.
struct CircuitServices {
    // Called once, when the driver wrapper is first needed.
    std::function<std::unique_ptr<platform::Driver>()> makeDriver = openConfiguredDriver;
    platform::Sleeper* sleeper = nullptr;  // nullptr: platform::realSleeper()
    std::string simulationFile;            // empty: GetInstallDir() & "\util\data.dat", at every read
};

// One node type's configuration record: ICON, LABEL1, LABEL2, NOTE, HIDE, VISSTATE at positions
// 1 to 6 (array index 0 to 5), exactly as read (a missing key leaves the missing-value marker).
using NodeIniRecord = std::array<std::string, 6>;

class QuvCircuit {
public:
    // QuvClassError numbers raised by the model.
    static constexpr int16_t kErrInstallDir = 2;
    static constexpr int16_t kErrConfGlobal = 3;   // a key of the configuration's GLOBAL section is missing
    static constexpr int16_t kErrConfNode = 4;     // a node type's section is incomplete or its hide list bad
    static constexpr int16_t kErrConfMissing = 7;  // the configuration file does not exist
    static constexpr int16_t kErrProtocol = 8;
    static constexpr int16_t kErrReadFailed = 101;
    static constexpr int16_t kErrNodeTimeout = 104;
    // iInitOk values.
    static constexpr int16_t kInitNoDriver = 102;
    static constexpr int16_t kInitTooManyNodes = 103;
    static constexpr int16_t kBaseAddress1 = 0x260;
    static constexpr int16_t kBaseAddress2 = 0x280;

    // Reads customer and installation directory and, unless QuvGlobal().bSimData, starts the
    // driver (iInitOk, iExistNode). constructionListener hears only what construction reports;
    // later reports go to the listener set with setListener. Failures reach the caller.
    explicit QuvCircuit(CircuitServices services = {}, QuvCircuitListener* constructionListener = nullptr);
    ~QuvCircuit();
    QuvCircuit(const QuvCircuit&) = delete;
    QuvCircuit& operator=(const QuvCircuit&) = delete;

    void setListener(QuvCircuitListener* listener) noexcept { listener_ = listener; }
    QuvCircuitListener* listener() const noexcept { return listener_; }

    // Starts the driver at base address bAdr; -1 shuts it down (result false).
    bool DiagInit(int16_t bAdr);
    // The node count from the driver wrapper (255 when it could not be read).
    int16_t SendCommand();
    // Polls once, answering a DiagClass read result: kChanged (NewData = new records),
    // kUnchanged or kFailed from the wrapper (NewData = cNodes), kUnpackFailed (NewData empty),
    // kFailed for its own failure (NewData unchanged, error 101). Never stores into cNodes.
    int16_t DiagRead(Collection<QuvNode>& NewData);
    // Why the last DiagRead gave kFailed: the wrapper's read failure, or the model's own (class
    // ReadFailed). Only meaningful after such a read.
    const ReadFailure& lastReadFailure() const noexcept { return readFailure_; }
    // What the DiagRead that gave rc did with its source: its class, result, failure number and
    // subject, and the protocol code it carried; the reason text filled in, the times not.
    PollOutcome readOutcome(int16_t rc) const;
    // The driver wrapper's raw values of the last changed read (DiagClass::lastChangedImage);
    // empty before the wrapper exists.
    std::vector<int32_t> lastChangedImage() const;
    void SetDataType(bool bSimQuv);
    // Robot names come from the configuration file; the model has none.
    std::string GetMyRobot(int16_t NodeNr) const;

    // The twelve input states of node NodeNr (true = not ready, states 10 and 12: active).
    Collection<bool> GetNodeStates(int16_t NodeNr) const;
    // Whether states holds what GetNodeStates(NodeNr) gives now, item for item; evaluates and
    // logs as GetNodeStates does, without building the collection.
    bool HoldsNodeStates(int16_t NodeNr, const Collection<bool>& states) const;
    // A NodeDisplayState: kNodeReady, kNodeNotReady, kNodeError, kNodeNotReadyWithProtocol or
    // kNodeEvalFailed.
    // nrStates: one flag per state, -1 = counts, 0 = hidden.
    int16_t IsNodeState(int16_t NodeNr, StateFlags nrStates) const;
    // Set bits of the protocol's information byte 1.
    int16_t GetComErr() const;
    // Errors of the protocol and, while iInitOk is 0, of node NodeNr's channels. NodeNr -1 means
    // the marked node; its number is written back.
    int16_t GetGlobErr(int16_t& NodeNr) const;

    // --- Configuration file (quvcircuit_config.cpp) ---------------------------------------------

    // Reads the global section and the section of every node's type into the model. False when
    // the file is missing or a node's section was incomplete; problems are reported as
    // QuvClassError 3, 4 and 7.
    bool ReadConfDat();
    // One setting of the global section or of one node type, from what ReadConfDat read. Section
    // and DataType compare without regard to letter case; "" when there is none. Never fails.
    std::string GetConfData(std::string_view Section, std::string_view DataType, std::string_view NodeType = {}) const;
    // A colour number 0 to 15 as 0x00BBGGRR; any other number is returned unchanged.
    static int32_t GetColor(int32_t color);
    // The same settings as GetConfData, with the texts whole: the icon directory and a node
    // type's six texts without the 49-character limit of the read (every other rule of the read
    // applies, the first double quote of a label, note, hide list and VISSTATE dropped), and
    // "SHOWHIDESTATE" as its text. The configuration view shows and edits these; the tiles show
    // what GetConfData answers. Never fails.
    std::string GetConfDataWhole(std::string_view Section, std::string_view DataType,
                                 std::string_view NodeType = {}) const;
    // Whether a ReadConfDat of this model found the file, so that the model holds a whole
    // configuration to write should the file disappear.
    bool hasConfiguration() const noexcept { return config_.fromFile; }
    // The sections ReadConfDat takes a key from when section lacks it, in the order it tries
    // them (names compared without regard to letter case); empty for most sections. A writer
    // that means to leave what the reader reads alone looks there too.
    static std::vector<std::string> fallbackSectionsOf(std::string_view section);
    // The value a writer writes for Key in Section so that ReadConfDat reads Text back: Text
    // enclosed in double quotes (which the profile reader removes), and for the keys whose first
    // double quote the reader drops, one more in front of a text that holds one. A text without
    // double quotes is only enclosed.
    static std::string valueToWrite(std::string_view Section, std::string_view Key, std::string_view Text);

    bool bShowHideState = false;
    int16_t iConfNode = 0;
    // Colour numbers as text, stored by the layout for the node elements.
    std::string sErrColorView;
    std::string sOkColorView;
    std::string sNRColorView;
    std::string sRobColorView;
    // One record per distinct ICON value, keyed by it, in the order of the first node carrying it.
    Collection<NodeIniRecord> cNodeIniData;

    // --- Error descriptions (quvcircuit_errdescr.cpp) ------------------------------------------

    // The description lines of an error row text ("class text" + " " + number).
    Collection<std::string> GetErrDescr(const std::string& strval) const;

    int16_t iCustomer() const noexcept { return iCustomer_; }
    // The host cannot change the customer; tools evaluating an image for another one can.
    void setCustomerForTools(int16_t customer) noexcept { iCustomer_ = customer; }
    const std::string& sIniFile() const noexcept { return sIniFile_; }

    int16_t iInitOk = 0;     // 0 ready, 102 no driver start, 103 more than 32 nodes
    // iInitOk is 103 because the driver reported fewer than one node, not more than 32: the
    // wrapper's count 255 stands for both, the error entry tells them apart.
    bool bNoNodes = false;
    uint8_t iExistNode = 0;  // node count of the last request (255: failed)
    Collection<QuvNode> cNodes;
    Collection<std::string> cStateValues;  // title and the names of the twelve states
    uint8_t yReadNode = 0;  // header bytes of the last changed read
    uint8_t yDataType = 0;
    uint8_t yStatus = 0;
    uint8_t yError = 0;
    uint8_t yRespdata = 0;   // kept for callers
    int16_t iOpModeHDW = 0;  // node-type code of the node carrying the operating-mode selector
    int16_t iOPMode = 0;
    int16_t iMarkedNode = 0;
    int16_t iRobNr = 0;
    int16_t bEnd = 0;              // kept for callers
    int16_t bNodeDataChanged = 0;  // kept for callers

private:
    struct NodeBytes {
        uint8_t A1 = 0, A2 = 0, B1 = 0, B2 = 0, T = 0;
    };
    using InputStates = std::array<bool, kInputStateCount + 1>;  // 1-based

    DiagClass& wrapper();
    std::string BuildIniPath(const std::string& file);
    // Removes what killed saves of the configuration file left beside it (filereplace.h).
    void removeLeftoverSaves() const noexcept;
    void applyCustomerDefaults();
    int16_t GetHardwareType();
    InputStates inputStates(int16_t NodeNr) const;
    void raiseQuvClassError(int16_t ErrNo, int16_t Index);
    void log(const std::string& message) const;
    void log(const char* message) const;
    LogSink logSink() const;
    // The failure line of GetErrDescr: written with logging on or off, never fails.
    void failureLine(const std::string& message) const;

    // What ReadConfDat keeps besides the public members: the colour numbers and the icon
    // directory of the global section, and the texts whole (GetConfDataWhole): the records keyed
    // as in cNodeIniData.
    struct ConfigState {
        int16_t okColor = 0;
        int16_t errColor = 0;
        int16_t nrColor = 0;
        int16_t robGroupColor = 0;
        std::string iconPath;
        std::string iconPathWhole;
        std::string showHideState;
        Collection<NodeIniRecord> wholeRecords;
        bool fromFile = false;
    };
    ConfigState config_;

    CircuitServices services_;
    QuvCircuitListener* listener_ = nullptr;
    ReadFailure readFailure_;
    int16_t iCustomer_ = 0;
    std::string sIniFile_;
    mutable LazyLogger logger_{QuvGlobal().bLogOn};
    std::unique_ptr<platform::Driver> driver_;
    std::unique_ptr<DiagClass> wrapper_;  // declared after driver_: it holds a reference to it
};

}  // namespace quv
