// The row texts of the error view.
#include "views/errorrows.h"

#include "diagnosis/errorclasses.h"
#include "diagnosis/nodestates.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "support/language.h"

namespace quv::views {

namespace {

// The shift binds tighter than &, so this reads (value >> n) & 1: bit(0x14, 2) is true, bit(0x14,
// 3) is false.
constexpr bool bit(uint8_t value, int n) { return (value >> n & 1) != 0; }

}  // namespace

Collection<std::string> ErrorRowTexts(const QuvCircuit& circuit, std::string_view label, const LogSink& sink)
{
    Collection<std::string> rows;
    const auto add = [&](std::string_view classKey, int number) {
        guardedStep(label, sink, [&] {
            // The protocol bits alone can ask for 8 + 10 + 5 + 8 = 31 rows and the two-channel
            // tests for six more, so the limit can be reached. The loops go on after a refused
            // row.
            if (rows.Count() >= kMaxErrorRows) throw Failure(errSubscript);
            rows.Add(GetDBString(classKey) + " " + std::to_string(number));
        });
    };
    const ErrProtRecord& e = QuvGlobal().ErrProt;
    for (int i = 0; i < 8; ++i)
        if (bit(e[1], i)) add(kErrClassCom, i);
    for (int i = 0; i < 8; ++i) {
        // Repeated rows are kept: e[2] = 0x03 gives the numbers 0, 3, 1, 3.
        if (!bit(e[2], i) || i == 3) continue;
        add(kErrClassGlob, i);
        // Bits 0 to 2 each also raise global error 3 (bit 3 has no row of its own).
        if (i < 3) add(kErrClassGlob, 3);
    }
    // Bits 0 to 2 of this byte give no row.
    for (int i = 3; i < 8; ++i)
        if (bit(e[3], i)) add(kErrClassOut, i);
    for (int i = 0; i < 8; ++i)
        if (bit(e[4], i)) add(kErrClassQuer, i);

    // Two-channel tests of the marked node; they compare what the channels report directly,
    // whatever the customer.
    if (circuit.iInitOk == 0 && circuit.iMarkedNode > 0) {
        uint8_t A1 = 0, B1 = 0, A2 = 0, B2 = 0;
        guardedStep(label, sink, [&] {
            const DiagData& d = circuit.cNodes.Item(circuit.iMarkedNode).lDiagData;
            A1 = d.InDataA1, B1 = d.InDataB1, A2 = d.InDataA2, B2 = d.InDataB2;
        });
        for (int i = 0; i <= 5; ++i) {
            const int m = 1 << i;
            bool failed = false;
            // Multiplying by 16 lifts bit 3 of B2 to bit 7: with B2 = 0x08 the right side is 0x80,
            // so test 3 fails unless A2 or B2 has bit 7 set. The last branch compares equal bit
            // places: A1 = 0x01 with B1 = B2 = 0 fails test 0.
            if (i == 3)
                failed = ((A2 & 0x80) | (B2 & 0x80)) != (B2 & 0x08) * 16;
            else if (i == 4)
                failed = IsChannelMismatch(A1, B1, B2);
            else
                failed = ((A1 & m) | (B1 & m)) != (B2 & m);
            if (failed) add(kErrClass2CH, i);
        }
    }
    return rows;
}

std::vector<std::string> ErrorGridRows(int16_t n, const Collection<std::string>& texts)
{
    if (n <= 0) return {GetDBString(kErrClassNoError)};
    std::vector<std::string> rows;
    // n alone decides the number of rows; texts past it are left out.
    for (int32_t r = 1; r <= n; ++r) rows.push_back(r <= texts.Count() ? texts.Item(r) : std::string());
    return rows;
}

}  // namespace quv::views
