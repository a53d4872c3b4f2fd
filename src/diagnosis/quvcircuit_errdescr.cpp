// Error descriptions: an error row text ("class text" + " " + number) turned back into its
// class and number, and the language lines that describe it.
#include <memory>
#include <string>
#include <string_view>

#include "diagnosis/errorclasses.h"
#include "diagnosis/quvcircuit.h"
#include "diagnosis/quvglobal.h"
#include "platform/logger.h"
#include "support/basic.h"
#include "support/failure.h"
#include "support/language.h"
#include "support/text.h"

namespace quv {

namespace {

constexpr const char* kLabel = " QuvCircuit.GetErrDescr ";
constexpr const char* kBlank = " ";

// The last n characters of text (the whole text when n exceeds its length).
std::string utf8Right(std::string_view text, std::size_t n)
{
    const std::size_t length = utf8Length(text);
    if (n >= length) return std::string(text);
    return std::string(text.substr(utf8Left(text, length - n).size()));
}

// text without its last n characters.
std::string utf8DropRight(std::string_view text, std::size_t n)
{
    const std::size_t length = utf8Length(text);
    return n >= length ? std::string() : utf8Left(text, length - n);
}

// A text converted to a 16-bit integer, blanks around it allowed; anything else fails.
int16_t toInteger(std::string_view text) { return CInt(CDbl(text)); }

struct Parsed {
    std::string name;
    int16_t number = 0;
};

// The trailing integer of text, found by letting the tail grow one character at a time until it
// no longer converts. A text that converts as a whole ends the search once the tail has taken
// all of it (the name is then empty), instead of converting it again for ever.
Parsed generalParse(std::string_view text)
{
    Parsed p;
    const std::size_t length = utf8Length(text);
    std::string tail;
    std::size_t i = 1;
    bool tookWhole = false;
    for (;;) {
        p.name = std::string(trimBlanks(utf8DropRight(text, utf8Length(tail))));
        if (tookWhole) break;
        tail = utf8Right(text, i);
        ++i;
        try {
            p.number = toInteger(tail);
        } catch (const Failure&) {
            break;
        }
        tookWhole = utf8Length(tail) >= length;
    }
    return p;
}

// Rows of the classes below end in one space and a one-digit number, so the last two characters
// are the number; fails when they are not one (or the text is shorter than two characters).
Parsed suffixParse(std::string_view text)
{
    const std::size_t length = utf8Length(text);
    if (length < 2) throw Failure(errInvalidCall);
    Parsed p;
    p.name = std::string(trimBlanks(utf8DropRight(text, 1)));
    p.number = toInteger(utf8Right(text, 2));
    return p;
}

std::string lang(std::string_view key) { return GetDBString(key); }

// The parameterised text of key with the protocol's error code.
std::string withCode(std::string_view key)
{
    return GetDBString(std::string(key) + "|" + std::to_string(QuvGlobal().ErrProt[0]));
}

bool isClass(const std::string& name, std::string_view classKey) { return equalsIgnoreCase(name, lang(classKey)); }

const char* communicationKey(int16_t number)
{
    switch (number) {
    case 0: return "QuvDiagErrByteTo";
    case 1: return "QuvDiagErrCRCErr";
    case 2: return "QuvDiagErrBitErr";
    case 3: return "QuvDiagErrUSART";
    case 4: return "QuvDiagErrBA";
    case 6: return "QuvDiagErrProtTo";
    default: return nullptr;
    }
}

const char* crossCircuitKey(int16_t number)
{
    switch (number) {
    case 0: return "QuvDiagErrNA";
    case 1: return "QuvDiagErrENA";
    case 2: return "QuvDiagErrBS";
    case 3: return "QuvDiagErrQE";
    case 4: return "QuvDiagErrZS1";
    case 5: return "QuvDiagErrBAS";
    case 6: return "QuvDiagErrE2";
    case 7: return "QuvDiagErrZS2";
    case 8: return "QuvDiagErrAAAF";
    default: return nullptr;
    }
}

const char* twoChannelKey(int16_t number)
{
    switch (number) {
    case 0: return "QuvDiagErrNA";
    case 1: return "QuvDiagErrENA";
    case 2: return "QuvDiagErrBS";
    case 3: return "QuvDiagErrE2";
    case 4: return "QuvDiagErrZS1";
    case 5: return "QuvDiagErrQE";
    default: return nullptr;
    }
}

void appendGlobal(Collection<std::string>& d, int16_t number)
{
    const ErrProtRecord& e = QuvGlobal().ErrProt;
    switch (number) {
    case 0: d.Add(lang("QuvDiagErrGlob")), d.Add(lang("QuvDiagErrInit")), d.Add(kBlank); break;
    case 1: d.Add(lang("QuvDiagErrVar")), d.Add(lang("QuvDiagErrGHDW")), d.Add(kBlank); break;
    case 2:
        d.Add(withCode("QuvDiagErrHDW"));
        // The hardware detail lines, one pair per failed check.
        if ((e[3] & 0x07) == 0) {
            d.Add(kBlank), d.Add(kBlank);
        } else {
            if (e[3] & 0x01) d.Add(lang("QuvDiagErrRam")), d.Add(lang("QuvDiagErrInt"));
            if (e[3] & 0x02) d.Add(lang("QuvDiagErrRelay")), d.Add(kBlank);
            if (e[3] & 0x04) d.Add(lang("QuvDiagErrIOCheck")), d.Add(kBlank);
        }
        break;
    case 3:
        d.Add(lang((e[2] & 0x08) ? "QuvDiagErrPICB" : "QuvDiagErrPICA"));
        d.Add(kBlank), d.Add(kBlank);
        break;
    case 4: d.Add(withCode("QuvDiagErrComNo")), d.Add(kBlank), d.Add(kBlank); break;
    case 5: d.Add(lang("QuvDiagErrSW")), d.Add(lang("QuvDiagErrInt")), d.Add(kBlank); break;
    case 7: d.Add(lang("QuvDiagErrProt")), d.Add(kBlank), d.Add(kBlank); break;
    default: break;  // 6 and unknown numbers have no description
    }
}

void appendOutput(Collection<std::string>& d, int16_t number)
{
    d.Add(withCode("QuvDiagErrOutNo"));
    switch (number) {
    case 3: d.Add(lang("QuvDiagErrRBA")), d.Add(kBlank); break;
    case 4: d.Add(lang("QuvDiagErrRAE2")), d.Add(lang("QuvDiagRHelpCont")); break;
    case 5: d.Add(lang("QuvDiagRLNA")), d.Add(kBlank); break;
    case 6: d.Add(lang("QuvDiagRANA")), d.Add(kBlank); break;
    case 7: d.Add(lang("QuvDiagErrRAE")), d.Add(kBlank); break;
    default: d.Add(kBlank), d.Add(kBlank); break;
    }
    d.Add(kBlank);
}

}  // namespace

Collection<std::string> QuvCircuit::GetErrDescr(const std::string& strval) const
{
    log(std::string(kLabel) + "Start");
    const Parsed general = generalParse(strval);

    Collection<std::string> d;
    try {
        log(std::string(kLabel) + "Log 1");
        if (isClass(general.name, kErrClassCom)) {
            d.Add(withCode("QuvDiagErrComNo"));
            const char* key = communicationKey(general.number);
            d.Add(key ? lang(key) : kBlank);
            d.Add(kBlank);
            d.Add(kBlank);
        }

        // The no-error row has no number: it is recognised as a whole, so that an operator
        // reading it sees blank lines instead of the failure marks of a text that did not parse.
        if (equalsIgnoreCase(trimBlanks(strval), lang(kErrClassNoError))) {
            d.Add(kBlank), d.Add(kBlank), d.Add(kBlank);
        } else {
            // Each remaining class is tested on its own, after a fresh parse of the suffix.
            Parsed p = suffixParse(strval);
            log(std::string(kLabel) + "Log 2");
            if (isClass(p.name, kErrClassGlob)) appendGlobal(d, p.number);

            p = suffixParse(strval);
            log(std::string(kLabel) + "Log 3");
            if (isClass(p.name, kErrClassOut)) appendOutput(d, p.number);

            p = suffixParse(strval);
            log(std::string(kLabel) + "Log 4");
            if (isClass(p.name, kErrClassQuer)) {
                d.Add(withCode("QuvDiagErrQuerNo"));
                if (const char* key = crossCircuitKey(p.number)) {
                    d.Add(lang("QuvDiagErrQu"));
                    d.Add(lang(key));
                } else {
                    d.Add(kBlank), d.Add(kBlank);
                }
                d.Add(kBlank);
            }

            p = suffixParse(strval);
            log(std::string(kLabel) + "Log 5");
            if (isClass(p.name, kErrClass2CH)) {
                d.Add(lang(kErrClass2CH) + " " + std::to_string(p.number));
                const char* key = twoChannelKey(p.number);
                d.Add(key ? lang(key) : kBlank);
                d.Add(kBlank), d.Add(kBlank);
            }

            if (isClass(p.name, kErrClassNoError)) d.Add(kBlank), d.Add(kBlank), d.Add(kBlank);
        }
        log(std::string(kLabel) + "Log 6");

        if (QuvGlobal().bLogOn) {
            log(std::string(kLabel) + "und Tschuess");
            for (int32_t line = 1; line <= 3; ++line) log(std::string(kLabel) + d.Item(line));
        }
    } catch (const std::exception& e) {
        // The lines built so far stay; the marks tell the reader that the rest is missing.
        d.Add("XXX"), d.Add("XXX"), d.Add("XXX");
        failureLine(std::string(kLabel) + "mir geht es nicht gut " + asFailure(e).description());
    }
    return d;
}

void QuvCircuit::failureLine(const std::string& message) const
{
    // Written whether or not logging is on, but never into a log file that does not exist:
    // the file's presence is the logging switch of the next start, and an installation
    // without it gets no log at all. A description is still returned when the write fails.
    try {
        if (!cLogger::logFileExists()) return;
        logger_.writer()->Log(message);
    } catch (...) {
    }
}

}  // namespace quv
