#include "diagnosis/quvcircuit.h"

#include <algorithm>

#include "diagnosis/diagclass.h"
#include "diagnosis/quvglobal.h"
#include "diagnosis/unpackeddata.h"
#include "platform/driver.h"
#include "platform/driverchannel.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/logger.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/sleeper.h"
#include "support/basic.h"
#include "support/failure.h"

namespace quv {

namespace {

constexpr const char* kVersionKey = "SOFTWARE\\Jormwerk\\Version";
constexpr const char* kDiagInitLabel = " QuvCircuit.DiagInit :";
constexpr const char* kHardwareTypeLabel = "Quvcirciut.GetHardwareType: ";

uint8_t byteAt(const ValueGroup& group, int32_t k) { return CByte(group.Item(k)); }

const ValueGroup& trailerOf(const UnpackedData& data)
{
    if (!data.trailer) throw Failure(errSubscript);
    return *data.trailer;
}

// Copies the six bytes of an error protocol at p into the process-wide record.
void copyErrProt(const int32_t* p)
{
    QuvGlobal().ErrProt = {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2]),
                           static_cast<uint8_t>(p[3]), static_cast<uint8_t>(p[4]), 0,  // no information byte 5
                           static_cast<uint8_t>(p[5])};
}

// The same from the protocol group of an unpack that failed. All six are converted before any is
// stored, so a value that is no byte leaves the previous protocol whole.
void copyErrProt(const ValueGroup& trailer)
{
    ErrProtRecord r{};
    r[0] = byteAt(trailer, 1);
    r[1] = byteAt(trailer, 2);
    r[2] = byteAt(trailer, 3);
    r[3] = byteAt(trailer, 4);
    r[4] = byteAt(trailer, 5);
    r[5] = 0;  // information byte 5 does not exist in the driver's protocol
    r[6] = byteAt(trailer, 6);
    QuvGlobal().ErrProt = r;
}

}  // namespace

std::unique_ptr<platform::Driver> openConfiguredDriver()
{
    const platform::PlatformSettings& s = platform::current().settings();
    return platform::openDriverChannel(s.driver, s.driverChannel);
}

QuvCircuit::QuvCircuit(CircuitServices services, QuvCircuitListener* constructionListener)
    : services_(std::move(services)), listener_(constructionListener)
{
    log("Start Logging QuvCircuit");

    std::string customer;
    iCustomer_ = (ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, "Customer", customer) && customer == "Orla") ? 1 : 0;
    sIniFile_ = BuildIniPath("\\QUVDIAG.INI");
    removeLeftoverSaves();
    cStateValues = GetStateNames();
    iInitOk = 0;

    if (!QuvGlobal().bSimData) {
        if (DiagInit(kBaseAddress1) || DiagInit(kBaseAddress2)) {
            if (SendCommand() > 32) {
                iInitOk = kInitTooManyNodes;
                bNoNodes = wrapper().noNodesReported();
            }
        } else {
            iInitOk = kInitNoDriver;
        }
        // A count beyond a byte is no node count at all. Taken as "count failed" (255) instead
        // of ending construction with an overflow, start-up still gets to report 103.
        const int16_t n = SendCommand();
        iExistNode = (n < 0 || n > 255) ? 255 : static_cast<uint8_t>(n);
    }
    // From here on only the listener the host sets hears the model.
    listener_ = nullptr;
}

QuvCircuit::~QuvCircuit()
{
    try {
        log("End Logging QuvCircuit");
    } catch (...) {
        // Nothing can be reported from here.
    }
}

void QuvCircuit::log(const std::string& message) const { logger_.Log(message); }

void QuvCircuit::log(const char* message) const
{
    // A poll logs its end: with logging off that costs no text.
    if (logger_.on()) logger_.Log(message);
}

LogSink QuvCircuit::logSink() const
{
    return [this](const std::string& line) { log(line); };
}

void QuvCircuit::raiseQuvClassError(int16_t ErrNo, int16_t Index)
{
    if (listener_) listener_->QuvClassError(ErrNo, Index);
}

std::vector<int32_t> QuvCircuit::lastChangedImage() const
{
    return wrapper_ ? wrapper_->lastChangedImage() : std::vector<int32_t>{};
}

DiagClass& QuvCircuit::wrapper()
{
    if (!wrapper_) {
        auto driver = services_.makeDriver ? services_.makeDriver() : openConfiguredDriver();
        if (!driver) throw Failure(errObjectNotSet);
        platform::Sleeper& sleeper = services_.sleeper ? *services_.sleeper : platform::realSleeper();
        wrapper_ = std::make_unique<DiagClass>(*driver, sleeper, services_.simulationFile);
        driver_ = std::move(driver);
    }
    return *wrapper_;
}

void QuvCircuit::removeLeftoverSaves() const noexcept
{
    // A save killed before its rename leaves its temporary file beside the configuration; a
    // start is the first chance to take it away (the next save is the other).
    try {
        platform::removeLeftoverTemps(platform::current().mapPath(sIniFile_));
    } catch (...) {
        // A path that cannot be mapped names no folder to clean.
    }
}

std::string QuvCircuit::BuildIniPath(const std::string& file)
{
    std::string dir;
    if (!ReadRegistryValue(HKEY_LOCAL_MACHINE, kVersionKey, "InstallationDir", dir)) {
        raiseQuvClassError(kErrInstallDir, -1);
        dir.clear();
    }
    return dir + "\\Roboter\\Init" + file;
}

bool QuvCircuit::DiagInit(int16_t bAdr)
{
    const LogSink sink = logSink();
    if (bAdr == -1) {
        guardedStep(kDiagInitLabel, sink, [&] { wrapper().QuvTerminat(); });
        return false;
    }
    bool started = false;
    guardedStep(kDiagInitLabel, sink, [&] { started = wrapper().mQuvInit(bAdr); });
    // Both run also when the start failed.
    guardedStep(kDiagInitLabel, sink, [&] { applyCustomerDefaults(); });
    guardedStep(kDiagInitLabel, sink, [&] {
        const int16_t type = GetHardwareType();
        if (type == 1) iOpModeHDW = 15;
        else if (type == 2) iOpModeHDW = 10;
    });
    return started;
}

void QuvCircuit::applyCustomerDefaults()
{
    if (iCustomer_ != 1) return;
    // The customer's nodes 1 and 2 hide more states than the shipped default "10".
    struct HideDefault {
        const char* section;
        const char* value;
    };
    static constexpr HideDefault kDefaults[] = {{"Node1", "6,7,10,11"}, {"Node2", "1,4,5,8,10"}};
    for (const auto& d : kDefaults) {
        std::string value;
        if (!ReadIniString(sIniFile_, d.section, "Hide", value) || value == "10")
            WriteIniString(sIniFile_, d.section, "Hide", d.value);
    }
}

int16_t QuvCircuit::GetHardwareType()
{
    const LogSink sink = logSink();
    int16_t type = 0;
    guardedStep(kHardwareTypeLabel, sink, [&] {
        Collection<QuvNode> nodes;
        DiagRead(nodes);
        cNodes = std::move(nodes);
    });
    guardedStep(kHardwareTypeLabel, sink, [&] {
        bool a = false;
        bool b = false;
        for (const auto& e : cNodes) {
            a = a || (e.value.lDiagData.InDataA1 & 0x08) != 0;
            b = b || (e.value.lDiagData.InDataB1 & 0x08) != 0;
        }
        type = a == b ? 2 : 1;
    });
    // The detection read must not hide a change from the host's first poll.
    guardedStep(kHardwareTypeLabel, sink, [&] {
        int16_t forget = -1;
        wrapper().mQuvGetNodes(forget);
    });
    return type;
}

int16_t QuvCircuit::SendCommand()
{
    int16_t count = 0;
    wrapper().mQuvGetNodes(count);
    return count;
}

int16_t QuvCircuit::DiagRead(Collection<QuvNode>& NewData)
{
    std::string description;
    try {
        DiagClass& w = wrapper();
        const DiagClass::PollTurn turn(w);
        int16_t n = 0;
        w.mQuvGetNodes(n);
        iExistNode = CByte(n);

        // The image of a changed read is taken where it lies; an unchanged read hands back the
        // records held, so neither is unpacked.
        DiagClass::ImageRead image;
        const int16_t rc = w.QuvReadImage(image);
        int16_t result = rc;
        if (rc == DiagClass::kChanged) {
            // Every value the count reaches is a byte: the header, one group of six per node, the
            // protocol after them.
            const std::vector<int32_t>& raw = *image.raw;
            const int32_t groups = std::max(image.count, 0);
            const auto byte = [&](std::size_t p) { return static_cast<uint8_t>(raw[p]); };
            yReadNode = byte(0);
            yDataType = byte(1);
            yStatus = byte(2);
            yError = byte(3);
            copyErrProt(raw.data() + 4 + 6 * static_cast<std::size_t>(groups));
            const uint8_t code = QuvGlobal().ErrProt[0];
            if (code != 0) {
                log(" QuvCircuit.DiagRead Fehlerprotokol " + std::to_string(code));
                raiseQuvClassError(kErrProtocol, code);
            }
            // The count of this request, not the number of groups: fewer groups fail the read.
            const int32_t count = iExistNode;
            Collection<QuvNode> records;
            records.reserve(static_cast<std::size_t>(std::min(count, groups)));
            for (int32_t i = 1; i <= count; ++i) {
                if (i > groups) throw Failure(errSubscript);
                const std::size_t g = 4 + 6 * static_cast<std::size_t>(i - 1);
                QuvNode node;
                const uint8_t nr = byte(g);
                if (nr == 255) {
                    log(" QuvCircuit.DiagRead Timeout");
                    raiseQuvClassError(kErrNodeTimeout, -1);
                } else {
                    DiagData& d = node.lDiagData;
                    d.NodeNo = static_cast<uint8_t>(nr + 1);
                    d.InDataA1 = byte(g + 1);
                    d.InDataA2 = byte(g + 2);
                    d.InDataB1 = byte(g + 3);
                    d.InDataB2 = byte(g + 4);
                    d.ModType = byte(g + 5);
                }
                records.Add(node);
            }
            NewData = std::move(records);
        } else if (rc == DiagClass::kUnpackFailed) {
            copyErrProt(trailerOf(image.failed));
            const uint8_t code = QuvGlobal().ErrProt[0];
            if (code != 0) {
                log(" QuvCircuit.DiagRead Fehlerprtokol, " + std::to_string(code));
                raiseQuvClassError(kErrProtocol, code);
            }
            NewData = Collection<QuvNode>();
        } else {
            if (rc == DiagClass::kFailed) readFailure_ = w.lastReadFailure();
            NewData = cNodes;
        }
        log(" QuvCircuit.DiagRead Ende");
        return result;
    } catch (const std::exception& e) {
        const Failure f = asFailure(e);
        description = f.description();
        readFailure_ = {PollOutcomeClass::ReadFailed, f.number(), {}};
    }
    log(" QuvCircuit.DiagRead :" + description);
    raiseQuvClassError(kErrReadFailed, -1);
    return DiagClass::kFailed;
}

PollOutcome QuvCircuit::readOutcome(int16_t rc) const
{
    PollOutcome o;
    o.result = rc;
    switch (rc) {
    case DiagClass::kChanged: o.outcome = PollOutcomeClass::ReadChanged; break;
    case DiagClass::kUnchanged: o.outcome = PollOutcomeClass::ReadUnchanged; break;
    case DiagClass::kUnpackFailed: o.outcome = PollOutcomeClass::ImageInvalid; break;
    default:
        o.outcome = readFailure_.outcome;
        o.failureNumber = readFailure_.number;
        o.subject = readFailure_.subject;
        break;
    }
    // Reads that delivered a protocol carry its code; a failed read delivered none.
    if (rc != DiagClass::kFailed) o.protocolCode = QuvGlobal().ErrProt[0];
    o.reason = outcomeReason(o.outcome, o.failureNumber, o.subject);
    return o;
}

void QuvCircuit::SetDataType(bool bSimQuv) { wrapper().bSimulateQuv = bSimQuv; }

std::string QuvCircuit::GetMyRobot(int16_t) const { return {}; }

}  // namespace quv
