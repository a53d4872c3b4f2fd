// Node state evaluation: input states, display state and error counts of the circuit model.
#include <bit>

#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "support/failure.h"

namespace quv {

namespace {

constexpr const char* kNodeStatesLabel = "Quvcirciut.GetNodeStates: ";
constexpr const char* kGlobErrLabel = " QuvCircuit.GetGlobErr :";

constexpr bool bit(uint8_t value, int n) { return (value >> n & 1) != 0; }

int16_t flagAt(StateFlags flags, int i)
{
    if (i < 1 || static_cast<std::size_t>(i) > flags.size()) throw Failure(errSubscript);
    return flags[static_cast<std::size_t>(i - 1)];
}

}  // namespace

QuvCircuit::InputStates QuvCircuit::inputStates(int16_t NodeNr) const
{
    // Each byte is read on its own: one that cannot be read is logged and counts as 0. Only a
    // node without a record has such bytes (the partner of node 1 in a circuit of one node, at
    // every evaluation): each of its five is logged so, without raising a failure for it.
    NodeBytes b;
    if (NodeNr >= 1 && NodeNr <= cNodes.Count()) {
        const DiagData& d = cNodes.Item(NodeNr).lDiagData;
        b = {d.InDataA1, d.InDataA2, d.InDataB1, d.InDataB2, static_cast<uint8_t>(d.ModType & 15)};
    } else if (logger_.on()) {
        // With logging off there is nothing to build the lines for.
        const LogSink sink = logSink();
        for (int i = 0; i < 5; ++i) logFailure(kNodeStatesLabel, sink, Failure(errSubscript));
    }

    const bool mismatch = IsChannelMismatch(b.A1, b.B1, b.B2);
    const bool selector = b.T == iOpModeHDW;  // the node carrying the operating-mode selector
    InputStates s{};
    s[1] = !(bit(b.A1, 7) && bit(b.B1, 7)) || mismatch;
    s[2] = !bit(b.A1, 6);
    s[3] = !(bit(b.A1, 5) && bit(b.B1, 5));
    s[4] = !(bit(b.A1, 4) && bit(b.B1, 4)) || mismatch;
    if (selector) {
        s[5] = bit(b.A1, 3) == bit(b.B1, 3);  // both or neither: the selector is ambiguous
        // In the mode selected on channel A alone, bit 4 of A1 is expected to be off.
        if (bit(b.A1, 3) && !bit(b.B1, 3) && !bit(b.A1, 4)) s[1] = s[4] = false;
    }
    s[6] = !(bit(b.A1, 2) && bit(b.B1, 2) && bit(b.B2, 2));
    s[7] = !(bit(b.A1, 1) && bit(b.B1, 1) && bit(b.B2, 1));
    s[8] = !(bit(b.A1, 0) && bit(b.B1, 0) && bit(b.B2, 0));
    s[9] = !(bit(b.B1, 6) && bit(b.B2, 6));
    s[10] = bit(b.B1, 6);
    s[11] = iCustomer_ == 1 && !(bit(b.A2, 7) && bit(b.B2, 7));
    s[12] = bit(b.A2, 0);
    return s;
}

Collection<bool> QuvCircuit::GetNodeStates(int16_t NodeNr) const
{
    const InputStates s = inputStates(NodeNr);
    Collection<bool> states;
    states.reserve(kInputStateCount);
    for (int i = 1; i <= kInputStateCount; ++i) states.Add(s[static_cast<std::size_t>(i)]);
    return states;
}

bool QuvCircuit::HoldsNodeStates(int16_t NodeNr, const Collection<bool>& states) const
{
    const InputStates s = inputStates(NodeNr);
    if (states.Count() != kInputStateCount) return false;
    for (int i = 1; i <= kInputStateCount; ++i)
        if (states(i) != s[static_cast<std::size_t>(i)]) return false;
    return true;
}

int16_t QuvCircuit::IsNodeState(int16_t NodeNr, StateFlags nrStates) const
{
    try {
        const InputStates s = inputStates(NodeNr);
        // Nodes 1 and 2 look at each other: a state the partner explains does not count here.
        bool partner = false;
        if (NodeNr == 1) {
            const InputStates p = inputStates(2);
            partner = p[7] || (p[6] && p[11]);
        } else if (NodeNr == 2) {
            const InputStates p = inputStates(1);
            partner = p[1] || p[8];
        }

        int16_t r = kNodeReady;
        for (int i = 1; i <= kInputStateCount; ++i) {
            const int16_t flag = flagAt(nrStates, i);
            if (!s[static_cast<std::size_t>(i)] || flag != -1) continue;
            // Later states overwrite earlier ones; 10 and 12 report activity, not readiness.
            switch (i) {
            case 10:
            case 12: break;
            case 11:
                if (iCustomer_ == 1 && (cNodes.Item(NodeNr).lDiagData.ModType & 15) != iOpModeHDW)
                    r = (s[7] || s[6]) ? kNodeNotReady : kNodeReady;
                break;
            case 6:
                if (NodeNr == 2) r = (s[7] || s[11]) ? kNodeNotReady : kNodeReady;
                break;
            case 1: r = iOPMode == 2 ? kNodeReady : kNodeNotReady; break;
            case 4: r = (iOPMode == 2 || partner) ? kNodeReady : kNodeNotReady; break;
            default: r = kNodeNotReady; break;
            }
        }

        const ErrProtRecord& e = QuvGlobal().ErrProt;
        if (e[0] == NodeNr && (e[1] != 0 || e[2] != 0)) r = static_cast<int16_t>(r | kNodeError);
        int16_t nr = NodeNr;
        if (GetComErr() + GetGlobErr(nr) > 0) r = kNodeError;
        return r;
    } catch (const std::exception&) {
        return kNodeEvalFailed;
    }
}

int16_t QuvCircuit::GetComErr() const { return static_cast<int16_t>(std::popcount(QuvGlobal().ErrProt[1])); }

int16_t QuvCircuit::GetGlobErr(int16_t& NodeNr) const
{
    const ErrProtRecord& e = QuvGlobal().ErrProt;
    // Bits 0 to 2 of the third byte count twice, its others once; bits 3 to 7 of the fourth once.
    int c = std::popcount(e[2]) + std::popcount(static_cast<uint8_t>(e[2] & 0x07u));
    c += std::popcount(static_cast<uint8_t>(e[3] & 0xF8u));
    c += std::popcount(e[4]);
    if (e[5] != 0) ++c;
    if (iInitOk != 0) return static_cast<int16_t>(c);

    if (NodeNr == -1) NodeNr = iMarkedNode;
    if (NodeNr > 0) {
        const int16_t nr = NodeNr;
        // Each check reads the record on its own: without one, each fails and is logged.
        const DiagData* record = nr <= cNodes.Count() ? &cNodes.Item(nr).lDiagData : nullptr;
        const auto check = [&](auto&& failed) {
            if (record) {
                if (failed(*record)) ++c;
                return;
            }
            guardedStep(kGlobErrLabel, logSink(), [&] {
                if (failed(cNodes.Item(nr).lDiagData)) ++c;
            });
        };
        // B2 repeats bits 0 to 2 of the two first bytes.
        for (int i = 0; i < 3; ++i)
            check([i](const DiagData& d) { return bit(d.InDataB2, i) != (bit(d.InDataA1, i) || bit(d.InDataB1, i)); });
        if (iCustomer_ == 1)
            check([](const DiagData& d) { return bit(d.InDataB2, 3) != (bit(d.InDataA2, 7) || bit(d.InDataB2, 7)); });
        check([](const DiagData& d) { return IsChannelMismatch(d.InDataA1, d.InDataB1, d.InDataB2); });
        check([](const DiagData& d) { return !bit(d.InDataB2, 5); });
    }
    return static_cast<int16_t>(c);
}

}  // namespace quv
