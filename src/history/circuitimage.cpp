/*
 * Copies what the history compares out of the circuit model into a plain CircuitImage, and gives
 * the history the texts its events carry. The nodes come from the circuit passed in but the
 * protocol code from the global record, so an image describes a single read only if it is taken
 * before the next read changes either.
 */
#include "history/circuitimage.h"

#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "history/changehistory.h"
#include "support/language.h"

namespace quv::history {

CircuitImage imageOf(const QuvCircuit& circuit, std::chrono::system_clock::time_point at,
                     const std::function<int16_t(int16_t node)>& displayState)
{
    // -1 is True in Basic, so every input counts; the array is filled once, at the first call.
    static const std::array<int16_t, kInputStateCount> allCount = [] {
        std::array<int16_t, kInputStateCount> a{};
        a.fill(-1);
        return a;
    }();
    CircuitImage image;
    image.at = at;
    // Only element 0 goes into the image: a change further on in the record does not show when
    // images are compared.
    image.protocolCode = QuvGlobal().ErrProt[0];
    const int32_t n = circuit.cNodes.Count();
    image.nodes.reserve(static_cast<std::size_t>(n));
    for (int16_t i = 1; i <= n; ++i) {
        NodeInputs node;
        const Collection<bool> states = circuit.GetNodeStates(i);
        // Items count from 1 and the array from 0, so item 7 lands in states[6]. A shorter list
        // leaves the remaining inputs false, a longer one is cut off at kInputStateCount.
        for (int32_t s = 1; s <= kInputStateCount && s <= states.Count(); ++s)
            node.states[static_cast<std::size_t>(s - 1)] = states.Item(s);
        node.displayState = displayState ? displayState(i) : circuit.IsNodeState(i, allCount);
        image.nodes.push_back(node);
    }
    return image;
}

void nameInputs(ChangeHistory& history, const QuvCircuit& circuit)
{
    std::vector<std::string> names;
    // Item 1 is the title of the names; the inputs follow.
    for (int32_t i = 2; i <= circuit.cStateValues.Count() && names.size() < kInputStateCount; ++i)
        names.push_back(circuit.cStateValues.Item(i));
    // A lookup that hands back the key itself counts as untranslated. That case and an exception
    // both end in the English text, so a missing translation does not stop the naming.
    const auto text = [](const char* key, const char* english) {
        try {
            std::string t = GetDBString(key);
            return t == key ? std::string(english) : t;
        } catch (...) {
            return std::string(english);
        }
    };
    history.setInputNames(std::move(names), text("QuvDiagHistProtocol", "error protocol"), text("QuvDiagHistLive", "live"));
}

}  // namespace quv::history
