// The error channel: error reports of the model and of the node elements become translated
// entries of cErrColl, followed by the host event QuvDiagError.
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/quvcircuit.h"
#include "elements/quvdiagnode.h"
#include "platform/inifile.h"
#include "shell/quvdiagdisplay_p.h"
#include "support/guarded.h"
#include "support/language.h"
#include "support/text.h"

namespace quv::shell {

namespace {

constexpr int16_t kFatalAbove = 100;
// A node's values in the driver image, after the header's; its number is the first of them.
constexpr std::size_t kImageHeaderValues = 4;
constexpr std::size_t kImageNodeValues = 6;
constexpr int32_t kTimeOutMarker = 255;
constexpr int16_t kFatalKeyOffset = 90;  // 101 to 104 have the texts of 11 to 14
// The text of 103 when the driver reported no nodes, in place of the one of 13.
constexpr const char* kNoNodesKey = "QuvInternalERR13NoNodes";
// The text of 104 naming the node that does not answer, in place of the one of 14.
constexpr const char* kTimeOutNodeKey = "QuvInternalERR14Node";

std::string internalErr(int32_t number) { return GetDBString("QuvInternalERR" + std::to_string(number)); }

}  // namespace

void QuvDiagDisplay::c_QuvCircuit_QuvClassError(int16_t& ErrNo, int16_t& Index)
{
    bool raise = true;
    tryStep(
        [&] {
            const std::shared_ptr<Collection<std::string>> list = d->ctx.cErrColl();
            if (ErrNo == QuvCircuit::kErrProtocol) {
                d->ctx.bErrProt = true;
                // While running normally the error view shows the protocol; no entry for it.
                if (d->ctx.circuit().iInitOk == 0) {
                    raise = false;
                    return;
                }
            }
            if (ErrNo > kFatalAbove) {
                // Counted before any lookup can fail, so that the next report names the next node.
                const std::string silentNode = ErrNo == QuvCircuit::kErrNodeTimeout ? timedOutNode(++d->timeOutsHeard) : "";
                list->Add(GetDBString("QuvFatalERR"));
                for (elements::QuvDiagNode& node : d->ctx.form.QuvDiagNode) {
                    if (node.index() == 0) continue;
                    try {
                        node.RefreshNode(node.iErrColor());
                    } catch (...) {
                        // Painting is a courtesy here; the report must go through.
                    }
                }
                // A start that found no nodes carries 103 like one that found more than 32;
                // its entry says what the driver did report.
                const bool noNodes = ErrNo == QuvCircuit::kInitTooManyNodes && d->ctx.c_QuvCircuit &&
                                     d->ctx.c_QuvCircuit->bNoNodes;
                if (noNodes) list->Add(GetDBString(kNoNodesKey));
                else if (!silentNode.empty()) list->Add(GetDBString(std::string(kTimeOutNodeKey) + "|" + silentNode));
                else list->Add(internalErr(ErrNo - kFatalKeyOffset));
                if (ErrNo == QuvCircuit::kInitTooManyNodes) list->Add(GetDBString("QuvDiagInitFailedInfo"));
                if (ErrNo == QuvCircuit::kErrNodeTimeout) list->Add(GetDBString("QuvDiagTimeOutInfo"));
                d->viewport.MarkNode(1);
                // The report that halts the display is what halted it; later ones find it halted.
                if (d->ctx.bIsRun || d->halt.number == 0) d->halt = {ErrNo, silentNode};
                d->ctx.bIsRun = false;
            } else if (Index >= 0) {
                // The node first: when both lookups fail, the log names the first that did. Operands
                // of + are not sequenced, so the order is spelled out.
                std::string entry = GetDBString("QuvConfNodeERR|" + std::to_string(Index));
                entry += " " + internalErr(ErrNo);
                list->Add(std::move(entry));
            } else {
                list->Add(internalErr(ErrNo));
            }
            d->ctx.setcErrColl(list);
        },
        [&](const Failure& f) {
            // Entries appended so far stay: they went into the shared list.
            d->ctx.log(" QuvDisplayOCX.QuvClassErr :" + f.description());
            d->ctx.log(" QuvDisplayOCX.QuvClassErr, Fehler Nummer :" + std::to_string(ErrNo));
        });
    // Raised once per report, also after a failure, and outside the guard: a host handler
    // that fails is the host's failure, not one of this report.
    if (raise) d->ctx.raiseQuvDiagError();
}

std::string QuvDiagDisplay::timedOutNode(int32_t k) const
{
    try {
        const QuvCircuit& c = d->ctx.circuit();
        // The image of the read under way: 4 header values, then 6 per node, the node's number
        // first. The report comes from that read, which counted as changed.
        const std::vector<int32_t> image = c.lastChangedImage();
        int32_t seen = 0;
        for (int16_t i = 1; i <= c.iExistNode; ++i) {
            const std::size_t at = kImageHeaderValues + kImageNodeValues * static_cast<std::size_t>(i - 1);
            if (at >= image.size()) break;
            if (image[at] != kTimeOutMarker || ++seen < k) continue;
            auto& tiles = d->ctx.form.QuvDiagNode;
            const std::string label = tiles.Exists(i) ? std::string(trimBlanks(tiles(i).SLABEL2())) : std::string();
            // A label the configuration lacks shows as the missing-value marker: no name then.
            if (label.empty() || label == kMissingValue) return std::to_string(i);
            return std::to_string(i) + " (" + label + ")";
        }
    } catch (...) {
        // Without the image there is no node to name; the report goes through unnamed.
    }
    return {};
}

void QuvDiagDisplay::QuvDiagNode_SendError(int16_t& Index, int16_t& ErrNr)
{
    const std::shared_ptr<Collection<std::string>> list = d->ctx.cErrColl();
    std::string msg = internalErr(ErrNr);
    if (d->configView.saveReporting()) {
        // The report of a save that is not complete: no node's, so the row names the file and
        // the reason instead.
        msg = config::saveOutcomeText(d->configView.lastSave());
    } else if (Index >= 0) {
        const std::string node = GetDBString("QuvConfNodeERR");
        // Indices from 100 on are no node numbers (the configuration saving reports as 101).
        msg = Index <= 99 ? node + " " + std::to_string(Index) + ": " + msg : node + " : " + msg;
    }
    list->Add(msg);
    d->ctx.setcErrColl(list);
    d->ctx.log(" QuvDisplayOCX.SendError :" + msg);
    d->ctx.raiseQuvDiagError();
}

void QuvDiagDisplay::SendError(elements::QuvDiagNode& node, int16_t& ErrNr)
{
    int16_t index = node.index();
    QuvDiagNode_SendError(index, ErrNr);
}

void QuvDiagDisplay::NewRobot(elements::QuvDiagNode& node, std::string& strRobo)
{
    (void)node;
    d->layout.NewRobot(strRobo);
}

}  // namespace quv::shell
