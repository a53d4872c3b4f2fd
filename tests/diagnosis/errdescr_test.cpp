/*
 * Checks the lines GetErrDescr returns for an error text, along with what it writes to the log
 * while doing so. One table of cases feeds two tests, one with logging on and one with it off,
 * because a few texts give different results in the two modes. The second and third information
 * bytes travel through the global ErrProt, which has to be filled before each call. The remaining
 * tests pin the exact log sequence of one description and two ways into the failure path, where
 * three "XXX" marks are returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit_fixture.h"
#include "diagnosis/quvcircuit.h"

namespace quv {
namespace {

using Lines = std::vector<std::string>;

// The form a looked-up text takes in these tests. It builds expected lines and input texts alike,
// since GetErrDescr recognises an error class by its looked-up text.
std::string T(const std::string& key) { return "T(" + key + ")"; }
// The parameterised lookup with the protocol's error code (7 in these tests).
std::string C(const std::string& key) { return "T(" + key + "|7)"; }

// Keeps the collection's order and its blank lines, so comparing two Lines also checks count and
// position.
Lines linesOf(const Collection<std::string>& d)
{
    Lines l;
    for (const auto& e : d) l.push_back(e.value);
    return l;
}

// Only the beginning of the logged line: the description of the cause follows the trailing space,
// so the table tests compare with starts_with.
const std::string kFailureLine = " QuvCircuit.GetErrDescr mir geht es nicht gut ";
const Lines kXXX = {"XXX", "XXX", "XXX"};

enum class Fails {
    no,
    always,        // a parse failure: the same result with logging off, failure line logged
    whenLogging,   // fewer than three lines: only logging them fails; logging off gives no line
};

struct Case {
    std::string text;
    // Decides between PICA and PICB for global error 3. Only bit 3 matters: 0x08 gives PICB, while
    // 0xF7, every other bit set, still gives PICA.
    uint8_t byte2;
    // Selects the detail lines of global error 2 by its bits 0 to 2.
    uint8_t byte3;
    Lines lines;  // with logging on
    Fails fails = Fails::no;
};

std::vector<Case> cases()
{
    // The trailing space separates class text from number, so com + "0" reads "T(QuvDiagErrCom)
    // 0".
    const std::string com = T("QuvDiagErrCom") + " ";
    const std::string glob = T("QuvDiagErrGlob") + " ";
    const std::string out = T("QuvDiagErrOut") + " ";
    const std::string quer = T("QuvDiagErrQuer") + " ";
    const std::string ch2 = T("QuvDiagErr2CH") + " ";
    // Blank entries are real lines of the result and must stay. For global error 2, each set bit
    // of byte 3 from 0 to 2 adds a pair of lines: 0x03 gives the Ram and Int pair, then Relay and
    // a blank, five lines with the heading. With no such bit, as for 0x00 or 0xF8, two blanks fill
    // the description up to three lines.
    std::vector<Case> c = {
        {com + "0", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrByteTo"), " ", " "}},
        {com + "1", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrCRCErr"), " ", " "}},
        {com + "2", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrBitErr"), " ", " "}},
        {com + "3", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrUSART"), " ", " "}},
        {com + "4", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrBA"), " ", " "}},
        {com + "5", 0, 0, {C("QuvDiagErrComNo"), " ", " ", " "}},
        {com + "6", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrProtTo"), " ", " "}},
        {com + "7", 0, 0, {C("QuvDiagErrComNo"), " ", " ", " "}},
        // The general parse takes the whole trailing integer.
        {com + "04", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrBA"), " ", " "}},
        {com + "12", 0, 0, {C("QuvDiagErrComNo"), " ", " ", " "}},

        {glob + "0", 0, 0, {T("QuvDiagErrGlob"), T("QuvDiagErrInit"), " "}},
        {glob + "1", 0, 0, {T("QuvDiagErrVar"), T("QuvDiagErrGHDW"), " "}},
        {glob + "2", 0, 0x00, {C("QuvDiagErrHDW"), " ", " "}},
        {glob + "2", 0, 0x01, {C("QuvDiagErrHDW"), T("QuvDiagErrRam"), T("QuvDiagErrInt")}},
        {glob + "2", 0, 0x03,
         {C("QuvDiagErrHDW"), T("QuvDiagErrRam"), T("QuvDiagErrInt"), T("QuvDiagErrRelay"), " "}},
        {glob + "2", 0, 0x06,
         {C("QuvDiagErrHDW"), T("QuvDiagErrRelay"), " ", T("QuvDiagErrIOCheck"), " "}},
        {glob + "2", 0, 0xF8, {C("QuvDiagErrHDW"), " ", " "}},
        {glob + "3", 0x00, 0, {T("QuvDiagErrPICA"), " ", " "}},
        {glob + "3", 0x08, 0, {T("QuvDiagErrPICB"), " ", " "}},
        {glob + "3", 0xF7, 0, {T("QuvDiagErrPICA"), " ", " "}},
        {glob + "4", 0, 0, {C("QuvDiagErrComNo"), " ", " "}},
        {glob + "5", 0, 0, {T("QuvDiagErrSW"), T("QuvDiagErrInt"), " "}},
        {glob + "6", 0, 0, kXXX, Fails::whenLogging},
        {glob + "7", 0, 0, {T("QuvDiagErrProt"), " ", " "}},
        {glob + "8", 0, 0, kXXX, Fails::whenLogging},

        {out + "3", 0, 0, {C("QuvDiagErrOutNo"), T("QuvDiagErrRBA"), " ", " "}},
        {out + "4", 0, 0, {C("QuvDiagErrOutNo"), T("QuvDiagErrRAE2"), T("QuvDiagRHelpCont"), " "}},
        {out + "5", 0, 0, {C("QuvDiagErrOutNo"), T("QuvDiagRLNA"), " ", " "}},
        {out + "6", 0, 0, {C("QuvDiagErrOutNo"), T("QuvDiagRANA"), " ", " "}},
        {out + "7", 0, 0, {C("QuvDiagErrOutNo"), T("QuvDiagErrRAE"), " ", " "}},
        {out + "0", 0, 0, {C("QuvDiagErrOutNo"), " ", " ", " "}},

        {quer + "9", 0, 0, {C("QuvDiagErrQuerNo"), " ", " ", " "}},

        {ch2 + "6", 0, 0, {T("QuvDiagErr2CH") + " 6", " ", " ", " "}},

        // The no-error row is recognised whole, trimmed and without regard to case.
        {T("QuvDiagErrNoError"), 0, 0, {" ", " ", " "}},
        {"  t(QUVDIAGERRNOERROR) ", 0, 0, {" ", " ", " "}},
        // Letter case of the class text does not matter.
        {"t(quvdiagerrglob) 0", 0, 0, {T("QuvDiagErrGlob"), T("QuvDiagErrInit"), " "}},
        {"T(QUVDIAGERRCOM) 1", 0, 0, {C("QuvDiagErrComNo"), T("QuvDiagErrCRCErr"), " ", " "}},

        // Parse failures: the suffix is no number.
        {T("QuvDiagErrGlob"), 0, 0, kXXX, Fails::always},
        {"", 0, 0, kXXX, Fails::always},
        {"9", 0, 0, kXXX, Fails::always},
        {T("QuvDiagErrNoError") + "x", 0, 0, kXXX, Fails::always},
        // The communication lines found by the general parse (number 0) stay before the marks.
        {T("QuvDiagErrCom"), 0, 0,
         {C("QuvDiagErrComNo"), T("QuvDiagErrByteTo"), " ", " ", "XXX", "XXX", "XXX"}, Fails::always},
        // A number from first to last character: the general parse ends; no class matches.
        {"12", 0, 0, kXXX, Fails::whenLogging},
        {"Unknown 3", 0, 0, kXXX, Fails::whenLogging},
    };
    // The index is the error number, so the order matters and the loop bound must follow the
    // array's length. Number 9, just past the end, is in the table above with blanks only.
    const char* querKeys[] = {"QuvDiagErrNA", "QuvDiagErrENA", "QuvDiagErrBS",  "QuvDiagErrQE",  "QuvDiagErrZS1",
                          "QuvDiagErrBAS", "QuvDiagErrE2", "QuvDiagErrZS2", "QuvDiagErrAAAF"};
    for (int n = 0; n <= 8; ++n)
        c.push_back({quer + std::to_string(n), 0, 0, {C("QuvDiagErrQuerNo"), T("QuvDiagErrQu"), T(querKeys[n]), " "}});
    // The order differs from querKeys: number 3 is E2 here but QE there. This class also repeats
    // the number from the text in its first line instead of the protocol code, so "2CH" rows use T
    // and not C.
    const char* ch[] = {"QuvDiagErrNA", "QuvDiagErrENA", "QuvDiagErrBS", "QuvDiagErrE2", "QuvDiagErrZS1", "QuvDiagErrQE"};
    for (int n = 0; n <= 5; ++n)
        c.push_back({ch2 + std::to_string(n), 0, 0, {T("QuvDiagErr2CH") + " " + std::to_string(n), T(ch[n]), " ", " "}});
    return c;
}

// GoogleTest builds a new fixture for each test, so the cases within one test share a circuit but
// separate tests do not.
class ErrorDescriptions : public test::CircuitTest {
protected:
    Lines describe(const Case& c)
    {
        // The leading 7 is the code that C() expects in the parameterised lines. Every case
        // overwrites the whole record, so nothing carries over from the case before.
        QuvGlobal().ErrProt = {7, 0, c.byte2, c.byte3, 0, 0, 0};
        return linesOf(circuit->GetErrDescr(c.text));
    }
    std::unique_ptr<QuvCircuit> circuit = test::circuitWithNodes({});
};

TEST_F(ErrorDescriptions, EveryClassAndNumberWithLoggingOn)
{
    logOn();
    for (const auto& c : cases()) {
        // A log file for each case keeps the failure count below limited to that case's messages.
        inst.createLogFile();
        const std::size_t before = logCount(" QuvCircuit.GetErrDescr und Tschuess");
        EXPECT_EQ(describe(c), c.lines) << "'" << c.text << "'";
        const auto messages = logMessages();
        std::size_t failures = 0;
        for (const auto& m : messages) failures += m.starts_with(kFailureLine);
        // With logging on, both kinds of failure leave exactly one failure line.
        EXPECT_EQ(failures, c.fails == Fails::no ? 0U : 1U) << "'" << c.text << "'";
        if (c.fails == Fails::no) {
            // The last three lines of the log repeat the description's first three.
            ASSERT_GE(messages.size(), 3U);
            // Descriptions may be longer than three lines, as the communication ones are with
            // four, but only the first three reach the log. The size check above also keeps the
            // unsigned subtraction from wrapping.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(messages[messages.size() - 3 + i], " QuvCircuit.GetErrDescr " + c.lines[i]) << c.text;
            EXPECT_EQ(logCount(" QuvCircuit.GetErrDescr und Tschuess"), before + 1) << c.text;
        }
        inst.removeLogFile();
    }
}

TEST_F(ErrorDescriptions, EveryClassAndNumberWithLoggingOff)
{
    for (const bool fileExists : {true, false}) {
        for (const auto& c : cases()) {
            if (fileExists) inst.createLogFile();
            // Global error 6, for example, gives three marks with logging on but an empty list
            // here, because nothing tries to log the lines it lacks.
            const Lines expected = c.fails == Fails::whenLogging ? Lines{} : c.lines;
            EXPECT_EQ(describe(c), expected) << "'" << c.text << "'";
            if (fileExists) {
                // Only the failure line, written although logging is off.
                const auto messages = logMessages();
                // The whenLogging cases belong in the other branch: with logging off they do not
                // fail, so they leave no message.
                if (c.fails == Fails::always) {
                    ASSERT_EQ(messages.size(), 1U) << c.text;
                    EXPECT_TRUE(messages[0].starts_with(kFailureLine)) << c.text;
                } else {
                    EXPECT_TRUE(messages.empty()) << c.text;
                }
                inst.removeLogFile();
            } else {
                // Never a log file where there was none.
                EXPECT_FALSE(inst.exists(inst.logPath())) << c.text;
            }
        }
    }
}

TEST_F(ErrorDescriptions, LogLinesOfOneDescription)
{
    logOn();
    QuvGlobal().ErrProt = {7, 0, 0, 0, 0, 0, 0};
    circuit->GetErrDescr(T("QuvDiagErrGlob") + " 1");
    const std::string l = " QuvCircuit.GetErrDescr ";
    const Lines expected = {l + "Start", l + "Log 1", l + "Log 2", l + "Log 3", l + "Log 4", l + "Log 5",
                            l + "Log 6", l + "und Tschuess", l + T("QuvDiagErrVar"), l + T("QuvDiagErrGHDW"), l + " "};
    auto messages = logMessages();
    ASSERT_GE(messages.size(), expected.size());
    // Keeps only the last eleven messages, so entries logged before this call do not matter. The
    // size check before it keeps the start of the kept range inside the vector.
    messages.erase(messages.begin(), messages.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(messages, expected);
}

// The class text is valid and only the suffix "x" is not a number, so the type mismatch comes from
// the conversion. The absence of "Log 2" shows that control left before the later steps.
TEST_F(ErrorDescriptions, SuffixFailureNamesItsCauseAndStopsTheClassTests)
{
    logOn();
    QuvGlobal().ErrProt = {7, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(linesOf(circuit->GetErrDescr(T("QuvDiagErrGlob") + " x")), kXXX);
    const auto messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), kFailureLine + standardDescription(errTypeMismatch));
    EXPECT_EQ(logCount(" QuvCircuit.GetErrDescr Log 2"), 0U);
}

TEST_F(ErrorDescriptions, FailingLanguageLookupTakesTheFailurePath)
{
    // Logging stays off here on purpose: a text of no known class would then give an empty list,
    // so the three marks can only come from the failed lookup. The number 1 parses, which rules
    // out a suffix failure.
    setLanguageLibrary(nullptr);
    EXPECT_EQ(linesOf(circuit->GetErrDescr("anything 1")), kXXX);
}

}  // namespace
}  // namespace quv
