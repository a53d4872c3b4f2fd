/*
 * Checks the conversion between the bytes of a named code page and UTF-8, in both directions and
 * for whole files. Codec::byName picks the codec, toUtf8 decodes what was read and fromUtf8
 * encodes what is to be written. Neither direction fails on bad input; replacement characters take
 * its place. readTextFile is then run on a temporary installation, where path lookup and decoding
 * work together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/quvtest.h"
#include "common/temp_installation.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "support/failure.h"

namespace quv::platform {
namespace {

using test::failureOf;

TEST(Codec, NamesAndAliases)
{
    struct Case { const char* name; const char* canonical; };
    // Names are found whatever their case, and name() gives the canonical spelling, not the one
    // asked for.
    const Case cases[] = {
        {"windows-1252", "windows-1252"}, {"CP1252", "windows-1252"}, {"iso-8859-1", "iso-8859-1"},
        {"Latin1", "iso-8859-1"},         {"ISO-8859-15", "iso-8859-15"}, {"utf-8", "utf-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(Codec::byName(c.name).name(), c.canonical) << c.name;

    EXPECT_TRUE(test::failsWith([] { Codec::byName("koi8-r"); }, errInvalidCall, "koi8-r"));
}

// The places where the single-byte codecs differ from each other.
TEST(Codec, SingleByteTables)
{
    struct Case { const char* codec; unsigned char byte; const char* utf8; };
    // Byte 0xA4 shows why the codec matters: it is U+00A4 in iso-8859-1 but the euro sign in
    // iso-8859-15, while windows-1252 has the euro at 0x80.
    const Case cases[] = {
        {"windows-1252", 0x80, "\u20AC"}, {"windows-1252", 0x9F, "\u0178"}, {"windows-1252", 0x8A, "\u0160"},
        {"windows-1252", 0xE4, "\u00E4"}, {"windows-1252", 0x81, "\u0081"},  // undefined: kept as U+0081
        {"iso-8859-1", 0x80, "\u0080"},   {"iso-8859-1", 0xA4, "\u00A4"},   {"iso-8859-15", 0xA4, "\u20AC"},
        {"iso-8859-15", 0xBE, "\u0178"},  {"iso-8859-15", 0xE4, "\u00E4"},
    };
    for (const auto& c : cases) {
        const Codec codec = Codec::byName(c.codec);
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(codec.toUtf8(byte), c.utf8) << c.codec << " " << int(c.byte);
        EXPECT_EQ(codec.fromUtf8(c.utf8), byte) << c.codec << " " << int(c.byte);
    }
}

TEST(Codec, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. The string also holds a zero byte, which must not cut the text short.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // utf-8 is not in the list, since a lone byte from 0x80 up is malformed there and would be
    // replaced.
    for (const char* name : {"windows-1252", "iso-8859-1", "iso-8859-15"}) {
        const Codec codec = Codec::byName(name);
        EXPECT_EQ(codec.fromUtf8(codec.toUtf8(all)), all) << name;
    }
}

TEST(Codec, UnrepresentableAndMalformedBecomeQuestionMarks)
{
    struct Case { const char* codec; std::string utf8; std::string bytes; };
    // A valid character the code page lacks gives one "?", however many bytes it takes in UTF-8.
    // Malformed input gives one per byte, so the overlong slash C0 AF becomes two and the
    // surrogate ED A0 80 three.
    const Case cases[] = {
        {"windows-1252", "a\u0101b", "a?b"},             // Latin Extended-A beyond the code page
        {"windows-1252", "\U0001F600", "?"},             // one character, one "?"
        {"iso-8859-1", "\u20AC", "?"},
        {"iso-8859-15", "\u00A4", "?"},                  // the place now holds the euro sign
        {"windows-1252", "x\xC3", "x?"},                 // truncated sequence
        {"windows-1252", "\x80y", "?y"},                 // stray continuation byte
        {"windows-1252", "\xC0\xAF", "??"},              // overlong '/'
        {"windows-1252", "\xED\xA0\x80", "???"},         // encoded surrogate
        {"utf-8", "ok\xFFok", "ok?ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(Codec::byName(c.codec).fromUtf8(c.utf8), c.bytes) << c.codec;
}

TEST(Codec, Utf8FilesPassThroughAndMalformedInputIsReplaced)
{
    const Codec utf8 = Codec::byName("utf-8");
    EXPECT_EQ(utf8.toUtf8("Gr\u00F6\u00DFe \u20AC"), "Gr\u00F6\u00DFe \u20AC");
    // Towards UTF-8 the replacement is U+FFFD instead of "?", again one per bad byte.
    EXPECT_EQ(utf8.toUtf8("a\xE4z"), "a\uFFFDz");  // a cp1252 byte in a UTF-8 file
    EXPECT_EQ(utf8.toUtf8("\xF0\x9F"), "\uFFFD\uFFFD");
}

// Whole files of the installation arrive decoded from the platform codec.
TEST(ReadTextFile, DecodesAndTellsMissingFromUnreadable)
{
    test::TempInstallation inst;
    // The literal is split before the "e" because the hex escape would otherwise swallow it as a
    // further digit. The stream is a temporary, so the file is closed and on disk before it is
    // read.
    std::ofstream(inst.driveC() / "DOV/data.dat", std::ios::binary) << "Gr\xF6\xDF" "e\r\n\x80";
    // The path differs in case from the file on disk and must still find it. Line ends stay CRLF,
    // and byte 0x80 comes out as the euro sign.
    EXPECT_EQ(readTextFile("C:\\dov\\DATA.DAT", limits::kSimulation), "Gr\u00F6\u00DFe\r\n\u20AC");

    struct Case { const char* path; int32_t number; };
    // A missing folder counts the same as a missing file; a folder given as the file exists but
    // cannot be read.
    const Case cases[] = {{"C:\\DOV\\missing.dat", errFileNotFound}, {"C:\\NoFolder\\data.dat", errFileNotFound},
                          {"C:\\DOV", errPathFileAccess}};
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { readTextFile(c.path, limits::kSimulation); }), c.number) << c.path;
    }
}

}  // namespace
}  // namespace quv::platform
