/*
 * Exercises DiagClass, which fetches a node count and a raw image, from a fake driver or from a
 * simulation text file, and unpacks the image into header, nodes and trailer. An image is a flat
 * list of four header values, six values a node and six trailer values. A read answers 6 for
 * changed data, 5 for unchanged, 8 when unpacking fails and 0 when the data could not be fetched.
 * Change detection depends on earlier reads of the same object, so many tests begin with a good
 * read and judge later ones against it; the order of reads within a test matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "diagnosis/diagclass.h"
#include "diagnosis_fixture.h"
#include "common/file_edits.h"
#include "fake_driver.h"
#include "support/failure.h"

namespace quv {
namespace {
using namespace std::chrono_literals;
using test::driverImage;
using test::NodeImage;
using Values = std::vector<int32_t>;

// Reduces a group to plain integers so that a whole group can be compared with a literal list in
// one expectation.
Values valuesOf(const ValueGroup& g)
{
    Values v;
    for (const auto& e : g) v.push_back(e.value);
    return v;
}

// An absent nodes item and one with no groups both give an empty list here. Tests that need the
// difference look at d.nodes itself.
std::vector<Values> nodeGroupsOf(const UnpackedData& d)
{
    std::vector<Values> groups;
    if (d.nodes)
        for (const auto& e : *d.nodes) groups.push_back(valuesOf(e.value));
    return groups;
}

// Builds a title line, the count line and one line of values: "Nodes=1" with {1, 2} gives the
// lines "Simulation data", "Nodes=1" and "1, 2". The count field is passed as text so that it can
// disagree with the number of values.
std::string simText(const std::string& nodesField, const Values& values)
{
    std::string text = "Simulation data\r\n" + nodesField + "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "\r\n";
}

class DiagClassTest : public test::DiagnosisTest {
protected:
    static constexpr const char* kSimFile = "C:\\DOV\\util\\data.dat";
    // The driver and the sleeper are handed to DiagClass objects local to a test body. As fixture
    // members they outlive those objects, including what their destructors do.
    test::FakeDriver driver;
    test::CountingSleeper sleeper;
};

// --- start and stop -------------------------------------------------------------------------

TEST_F(DiagClassTest, InitSucceedsOnlyForAPositiveStatus)
{
    struct Case {
        const char* what;
        int32_t answer;
        std::optional<Failure> failure;
        bool started;
        const char* logLine;  // nullptr: nothing logged
    };
    // A status below 1 logs the bare method prefix, because there is no failure text to add. The
    // last case pairs the good status 1 with a failing call, so the result must come from the
    // failure and not from the status.
    const Case cases[] = {
        {"started", 1, std::nullopt, true, nullptr},
        {"reported 0", 0, std::nullopt, false, " DiagClass.mQuvInit:"},
        {"reported negative", -7, std::nullopt, false, " DiagClass.mQuvInit:"},
        {"call failed", 1, Failure(errDllLoad, "Error in loading DLL: libquvfunc.so"), false,
         " DiagClass.mQuvInit:Error in loading DLL: libquvfunc.so"},
    };
    logOn();
    for (const auto& c : cases) {
        // A new log file for each case keeps the exact comparison of the whole log below free of
        // lines from the case before.
        inst.createLogFile();
        test::FakeDriver d;
        d.initResults[0x280] = c.answer;
        d.initFailure = c.failure;
        {
            // The inner scope destroys w before the log is read, since the two end lines expected
            // below are written on destruction.
            DiagClass w(d, sleeper);
            EXPECT_EQ(w.mQuvInit(0x280), c.started) << c.what;
        }
        // One call with the given base address, also after a failure: trying another address is
        // left to the caller.
        EXPECT_EQ(d.initCalls, std::vector<int32_t>{0x280}) << c.what;
        const auto log = logMessages();
        const std::vector<std::string> expected = c.logLine
            ? std::vector<std::string>{"DiagClass logging Start", c.logLine, "DiagClass logging End", "Logging end"}
            : std::vector<std::string>{"DiagClass logging Start", "DiagClass logging End", "Logging end"};
        EXPECT_EQ(log, expected) << c.what;
        inst.removeLogFile();
    }
}

TEST_F(DiagClassTest, TerminateCallsDeInitAndPassesFailuresOn)
{
    DiagClass w(driver, sleeper);
    // The result is false even when the driver call succeeds, so a caller can't read success from
    // it. A failure shows as the exception checked below.
    EXPECT_FALSE(w.QuvTerminat());
    EXPECT_EQ(driver.deInitCalls, 1);
    driver.deInitFailure = Failure(errEntryPointMissing);
    EXPECT_THROW(w.QuvTerminat(), Failure);
}

TEST_F(DiagClassTest, NothingIsLoggedWithLoggingOff)
{
    inst.createLogFile();  // present, but start-up did not switch logging on
    {
        // The scope covers creation, a failing start and destruction, the three moments that write
        // lines when logging is on.
        DiagClass w(driver, sleeper);
        EXPECT_FALSE(w.mQuvInit(0x260));
    }
    EXPECT_EQ(inst.logText(), "");
}

// --- node count -----------------------------------------------------------------------------

TEST_F(DiagClassTest, NodeCountRetriesWhileTheDriverIsStillCounting)
{
    struct Case {
        const char* what;
        Values answers;
        bool ok;
        int16_t count;
        std::size_t pauses;
        int calls;
        const char* logLine;
        bool noNodes;  // noNodesReported afterwards
    };
    // A first answer below 1 fails at once with 255. Otherwise the method pauses and asks again,
    // even after a plausible first answer, and goes on while the count is too high, for at most
    // ten retries. {40, 40, 5} therefore takes two pauses and three calls. A count that stays at
    // 40 fails but is still handed back as 40, whereas 100000 does not fit in 16 bits and ends as
    // 255 after the same ten retries.
    const Case cases[] = {
        {"healthy: one pause, two calls", {5}, true, 5, 1, 2, nullptr, false},
        {"40, 40, 5", {40, 40, 5}, true, 5, 2, 3, nullptr, false},
        {"33 then 32", {33, 32}, true, 32, 1, 2, nullptr, false},
        {"never settles", {40}, false, 40, 10, 11, nullptr, false},
        {"settles on the tenth retry", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 7}, true, 7, 10, 11, nullptr, false},
        {"no nodes", {0}, false, 255, 0, 1, " DiagClass.mQuvGetNodes:", true},
        {"negative", {-1}, false, 255, 0, 1, " DiagClass.mQuvGetNodes:", true},
        // A retry answer below 1 is taken as it comes: only the first answer is checked for it.
        {"retry answers 0", {5, 0}, true, 0, 1, 2, nullptr, false},
        {"beyond the Integer range", {100000}, false, 255, 10, 11, " DiagClass.mQuvGetNodes:Overflow", false},
    };
    logOn();
    for (const auto& c : cases) {
        inst.createLogFile();
        test::FakeDriver d;
        test::CountingSleeper s;
        // The fake goes on giving its last answer once the list is used up, so {5} serves both
        // calls and {40} all eleven.
        d.setNodeCounts(c.answers);
        DiagClass w(d, s);
        // The argument is read as well as written: a negative value on entry would ask to forget
        // the last data instead of requesting a count.
        int16_t n = 0;
        EXPECT_EQ(w.mQuvGetNodes(n), c.ok) << c.what;
        EXPECT_EQ(n, c.count) << c.what;
        EXPECT_EQ(s.pauses.size(), c.pauses) << c.what;
        for (auto p : s.pauses) EXPECT_EQ(p, 70ms) << c.what;
        EXPECT_EQ(d.getNodesCalls, c.calls) << c.what;
        EXPECT_EQ(w.noNodesReported(), c.noNodes) << c.what;
        // The log also holds the start line of w, so the lines of the count request are picked out
        // before comparing.
        std::vector<std::string> countLines;
        for (const auto& m : logMessages())
            if (m.rfind(" DiagClass.mQuvGetNodes:", 0) == 0) countLines.push_back(m);
        EXPECT_EQ(countLines, c.logLine ? std::vector<std::string>{c.logLine} : std::vector<std::string>{}) << c.what;
        inst.removeLogFile();
    }
}

TEST_F(DiagClassTest, NodeCountFailureOfTheCallGives255)
{
    logOn();
    driver.getNodesFailure = Failure(errEntryPointMissing, "Can't find DLL entry point QuvGetNodes");
    DiagClass w(driver, sleeper);
    // Starting from 3 shows that 255 is written by the failing request and is not a leftover.
    int16_t n = 3;
    EXPECT_FALSE(w.mQuvGetNodes(n));
    EXPECT_EQ(n, 255);
    EXPECT_EQ(logCount(" DiagClass.mQuvGetNodes:Can't find DLL entry point QuvGetNodes"), 1u);
    // The driver reported nothing, so it did not report "no nodes".
    EXPECT_FALSE(w.noNodesReported());
}

TEST_F(DiagClassTest, NoNodesIsTheVerdictOfTheLastRequestOnly)
{
    DiagClass w(driver, sleeper);
    int16_t n = 0;
    driver.setNodeCounts({0});
    ASSERT_FALSE(w.mQuvGetNodes(n));
    ASSERT_TRUE(w.noNodesReported());
    // Forgetting the last data asks the driver nothing and leaves the verdict.
    n = -1;
    w.mQuvGetNodes(n);
    EXPECT_TRUE(w.noNodesReported());
    driver.setNodeCounts({3});
    // n still holds -1 from the forgetting request. Without this reset the next call would forget
    // again and the driver's 3 would not be fetched.
    n = 0;
    ASSERT_TRUE(w.mQuvGetNodes(n));
    EXPECT_FALSE(w.noNodesReported());
}

TEST_F(DiagClassTest, NegativeCountForgetsTheLastDataWithoutAskingTheDriver)
{
    driver.image = driverImage(test::readyNodes(1));
    DiagClass w(driver, sleeper);
    UnpackedData d;
    // The first read sets the data to compare with and the second proves that it is in place. Only
    // then does the 6 at the end show that the forgetting request removed it.
    ASSERT_EQ(w.QuvReadData(d), 6);
    ASSERT_EQ(w.QuvReadData(d), 5);
    // Reads request the count themselves, so the calls made so far are noted and the forgetting
    // request is measured against them.
    const int callsBefore = driver.getNodesCalls;

    int16_t n = -1;
    EXPECT_TRUE(w.mQuvGetNodes(n));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(driver.getNodesCalls, callsBefore);
    EXPECT_TRUE(sleeper.pauses.empty());
    // The driver's image is the same as before, but with nothing left to compare it with it counts
    // as changed.
    EXPECT_EQ(w.QuvReadData(d), 6);
}

// --- reads for a caller that keeps its records ----------------------------------------------

// The model's reads: the results of QuvReadData in every case, without data when unchanged
// (QuvReadChanges), or with the values of the read in place, which unpack into QuvReadData's data
// (QuvReadImage).
TEST_F(DiagClassTest, ReadChangesGivesTheResultsOfReadDataAndNoDataWhenUnchanged)
{
    struct Step {
        Values image;
        int32_t count;
    };
    const Values one = driverImage(test::readyNodes(1));
    const Values two = driverImage(test::readyNodes(2));
    // Changes position 0 alone, the header value that change detection on driver reads leaves out.
    // With 300 it no longer fits a byte, which lets a case combine an ignored difference with a
    // value that can't be unpacked.
    const auto withFirst = [&](int32_t v) {
        Values image = one;
        image[0] = v;
        return image;
    };
    // The cases state no expected results, because QuvReadData on the same steps is the reference
    // for the other two methods. A one-node image has 16 values, while a count of 255 would need 4
    // + 255 * 6 + 6 = 1540, so that step can't be unpacked.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"the same image", {{one, 1}, {one, 1}, {one, 1}}},
        {"another first header byte", {{one, 1}, {withFirst(7), 1}, {one, 1}}},
        {"a first header byte that is no byte", {{one, 1}, {withFirst(300), 1}, {one, 1}}},
        {"the same image for another count", {{two, 2}, {two, 1}, {two, 1}, {two, 2}}},
        {"the same image for a count it cannot hold", {{one, 1}, {one, 255}, {one, 1}}},
        {"a changed image", {{one, 1}, {two, 1}, {one, 1}}},
    };
    for (const auto& c : cases) {
        test::FakeDriver a, b, e;
        // Each method gets its own object and driver. On a shared object the first read of a step
        // would become the data that the second is compared with, and the second would report
        // unchanged.
        DiagClass full(a, sleeper), changes(b, sleeper), inPlace(e, sleeper);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            for (test::FakeDriver* d : {&a, &b, &e}) {
                d->image = c.steps[i].image;
                d->setNodeCounts({c.steps[i].count});
            }
            UnpackedData all, only;
            const int16_t rc = full.QuvReadData(all);
            DiagClass::ImageRead image;
            ASSERT_EQ(inPlace.QuvReadImage(image), rc) << c.what << ", read " << i + 1;
            // QuvReadImage supplies the raw values for an unchanged read too, so both results are
            // unpacked here and compared with the reference.
            if (rc == DiagClass::kChanged || rc == DiagClass::kUnchanged) {
                ASSERT_NE(image.raw, nullptr) << c.what << ", read " << i + 1;
                UnpackedData unpacked;
                ValueGroup group;
                unpackImage(*image.raw, image.count, unpacked, group);
                EXPECT_EQ(valuesOf(unpacked.header), valuesOf(all.header)) << c.what << ", read " << i + 1;
                EXPECT_EQ(nodeGroupsOf(unpacked), nodeGroupsOf(all)) << c.what << ", read " << i + 1;
                EXPECT_EQ(valuesOf(*unpacked.trailer), valuesOf(*all.trailer)) << c.what << ", read " << i + 1;
            } else if (rc == DiagClass::kUnpackFailed) {
                // After a failed unpacking the partly filled result arrives in image.failed, and
                // it must have the same number of items and the same last group as the reference.
                EXPECT_EQ(image.failed.Count(), all.Count()) << c.what << ", read " << i + 1;
                ASSERT_TRUE(image.failed.trailer && all.trailer) << c.what;
                EXPECT_EQ(valuesOf(*image.failed.trailer), valuesOf(*all.trailer)) << c.what << ", read " << i + 1;
            }
            ASSERT_EQ(changes.QuvReadChanges(only), rc) << c.what << ", read " << i + 1;
            if (rc == DiagClass::kUnchanged) {
                EXPECT_TRUE(only.empty()) << c.what << ", read " << i + 1;
                // With no data for an unchanged read there is nothing to compare, and
                // dereferencing its empty trailer below would be invalid.
                continue;
            }
            EXPECT_EQ(only.Count(), all.Count()) << c.what << ", read " << i + 1;
            EXPECT_EQ(valuesOf(only.header), valuesOf(all.header)) << c.what << ", read " << i + 1;
            EXPECT_EQ(nodeGroupsOf(only), nodeGroupsOf(all)) << c.what << ", read " << i + 1;
            ASSERT_EQ(only.trailer.has_value(), all.trailer.has_value()) << c.what;
            if (all.trailer) {
                EXPECT_EQ(valuesOf(*only.trailer), valuesOf(*all.trailer)) << c.what << ", read " << i + 1;
            }
        }
    }
}

// --- driver reads ---------------------------------------------------------------------------

TEST_F(DiagClassTest, DriverImageIsUnpackedIntoHeaderNodesAndTrailer)
{
    driver.setNodeCounts({2});
    // The arguments come as nodes, trailer, header, but in the image the header stands first and
    // the trailer last.
    driver.image = driverImage({{0, 1, 2, 3, 4, 5}, {1, 11, 12, 13, 14, 15}}, {7, 8, 9, 10, 11, 12}, {200, 201, 202, 203});
    DiagClass w(driver, sleeper);
    UnpackedData d;
    EXPECT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(valuesOf(d.header), (Values{200, 201, 202, 203}));
    EXPECT_EQ(nodeGroupsOf(d), (std::vector<Values>{{0, 1, 2, 3, 4, 5}, {1, 11, 12, 13, 14, 15}}));
    ASSERT_TRUE(d.trailer);
    EXPECT_EQ(valuesOf(*d.trailer), (Values{7, 8, 9, 10, 11, 12}));
    // Four header values, one item for the node groups together and one for the trailer make 6,
    // however many nodes there are.
    EXPECT_EQ(d.Count(), 6);
    // One count request per read, no retries, and the read is given that count.
    EXPECT_EQ(driver.getNodesCalls, 1);
    EXPECT_EQ(driver.readCounts, Values{2});
    EXPECT_TRUE(sleeper.pauses.empty());
}

TEST_F(DiagClassTest, ChangeDetectionIgnoresTheFirstHeaderByte)
{
    Values base = driverImage(test::readyNodes(2));
    // Two nodes use 4 + 12 + 6 = 22 values. The list is lengthened to 256 so that a position far
    // behind them can be changed.
    base.resize(256);
    const auto with = [&](std::size_t pos, int32_t v) {
        Values img = base;
        img[pos] = v;
        return img;
    };
    struct Step {
        const char* what;
        Values image;
        int16_t rc;
    };
    // The steps run in order on one object, and each result is relative to the last read that
    // answered 6. The read with 99 at position 0 answers 5 and so does not become the data to
    // compare with.
    const Step steps[] = {
        {"first read", base, 6},
        {"same image", base, 5},
        {"only position 0 differs", with(0, 99), 5},
        {"position 1 differs", with(1, 1), 6},
        {"same as the last changed read", with(1, 1), 5},
        {"an unused position differs", with(255, 3), 6},
    };
    driver.setNodeCounts({2});
    DiagClass w(driver, sleeper);
    for (const auto& s : steps) {
        driver.image = s.image;
        UnpackedData d;
        EXPECT_EQ(w.QuvReadData(d), s.rc) << s.what;
    }
}

// What a watcher of the cell gets as the image: the raw values of the last changed read, as far
// as that read's node count reaches; unchanged and failed reads leave it, a forgetting count
// request clears it.
TEST_F(DiagClassTest, TheLastChangedImageIsTheChangedReadsValuesAsFarAsItsNodesReach)
{
    Values first = driverImage({{0, 1, 2, 3, 4, 5}, {1, 11, 12, 13, 14, 15}}, {7, 8, 9, 10, 11, 12}, {200, 201, 202, 203});
    // Copied before the list is lengthened, so it holds the 22 values that belong to two nodes,
    // which is where lastChangedImage must end.
    const Values delivered = first;
    first.resize(256);
    first[255] = 3;  // beyond the nodes: not part of the image
    driver.setNodeCounts({2});
    driver.image = first;
    DiagClass w(driver, sleeper);
    EXPECT_TRUE(w.lastChangedImage().empty());
    UnpackedData d;
    ASSERT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(w.lastChangedImage(), delivered);

    // Only the first header value differs: unchanged, the image stays that of the changed read.
    driver.image[0] = 99;
    ASSERT_EQ(w.QuvReadData(d), 5);
    EXPECT_EQ(w.lastChangedImage(), delivered);
    // An image that cannot be unpacked is no changed read.
    driver.image[5] = 300;
    ASSERT_EQ(w.QuvReadData(d), 8);
    EXPECT_EQ(w.lastChangedImage(), delivered);

    int16_t forget = -1;
    w.mQuvGetNodes(forget);
    EXPECT_TRUE(w.lastChangedImage().empty());
}

TEST_F(DiagClassTest, UnpackFailureTakesSixRawValuesAsTheProtocol)
{
    Values full(256);
    std::iota(full.begin(), full.end(), 0);  // value = position, all bytes
    const auto with = [](Values img, std::size_t pos, int32_t v) {
        img[pos] = v;
        return img;
    };
    // The header is at positions 0 to 3, the nodes start at 4 and 10 and the trailer at 16.
    // Position 12 is thus the third value of node 2, and 17 the second of the trailer.
    const Values twoNodes = driverImage({{0, 1, 2, 3, 4, 5}, {1, 11, 12, 13, 14, 15}}, {21, 22, 23, 24, 25, 26}, {90, 91, 92, 93});
    struct Case {
        const char* what;
        int32_t count;
        Values image;
        Values header;
        bool nodes;  // item 5 complete
        Values last;
    };
    // With c complete items in the result, the group being filled when unpacking stops keeps its
    // values and takes six raw ones, starting at position c counted from 0. A bad value at
    // position 12 leaves {1, 11} with c = 4, so positions 4 to 9 add 0, 1, 2, 3, 4, 5. A bad value
    // in the header at position 2 gives c = 2, and positions 2 to 7 are added, the bad value
    // included. Node groups finished before a failure in a later node are dropped.
    const Case cases[] = {
        // Node 43 would start at position 256: the header is complete, no node group is.
        {"count 255 with a full image", 255, full, {0, 1, 2, 3}, false, {4, 5, 6, 7, 8, 9}},
        {"huge count", 100000, full, {0, 1, 2, 3}, false, {4, 5, 6, 7, 8, 9}},
        // The group of node 2 holds two bytes when the third fails; raw values 5 to 10 follow.
        {"value above 255 inside node 2", 2, with(twoNodes, 12, 300), {90, 91, 92, 93}, false,
         {1, 11, 0, 1, 2, 3, 4, 5}},
        // Header and nodes are complete (c = 5): raw values 6 to 11 follow the first trailer byte.
        {"value above 255 in the trailer", 2, with(twoNodes, 17, 256), {90, 91, 92, 93}, true,
         {21, 1, 2, 3, 4, 5, 1}},
        // No group exists yet: an empty one takes raw values c + 1 to c + 6.
        {"negative value in the header", 2, with(twoNodes, 2, -1), {90, 91}, false, {-1, 93, 0, 1, 2, 3}},
    };
    const Values good = driverImage(test::readyNodes(2));
    for (const auto& c : cases) {
        test::FakeDriver d;
        DiagClass w(d, sleeper);
        d.setNodeCounts({2});
        d.image = good;
        UnpackedData data;
        // A good read first, so that the read at the end of the case can show which raw data the
        // failed one left in place.
        ASSERT_EQ(w.QuvReadData(data), 6) << c.what;

        d.setNodeCounts({c.count});
        d.image = c.image;
        EXPECT_EQ(w.QuvReadData(data), 8) << c.what;
        EXPECT_EQ(valuesOf(data.header), c.header) << c.what;
        EXPECT_EQ(data.nodes.has_value(), c.nodes) << c.what;
        ASSERT_TRUE(data.trailer) << c.what;
        EXPECT_EQ(valuesOf(*data.trailer), c.last) << c.what;

        // The failed read did not replace the last raw data.
        d.setNodeCounts({2});
        d.image = good;
        EXPECT_EQ(w.QuvReadData(data), 5) << c.what;
    }
}

// Unlike mQuvGetNodes, a read does not treat a count of -1 as a failure. The nodes item exists but
// is empty, and the trailer is taken directly behind the header, from positions 4 to 9.
TEST_F(DiagClassTest, NegativeDriverCountUnpacksNoNode)
{
    driver.setNodeCounts({-1});
    driver.image = driverImage({}, {3, 0, 0, 0, 0, 0});
    DiagClass w(driver, sleeper);
    UnpackedData d;
    EXPECT_EQ(w.QuvReadData(d), 6);
    ASSERT_TRUE(d.nodes);
    EXPECT_EQ(d.nodes->Count(), 0);
    EXPECT_EQ(valuesOf(*d.trailer), (Values{3, 0, 0, 0, 0, 0}));
}

TEST_F(DiagClassTest, FailingDriverCallGivesZeroAndALogLine)
{
    struct Case {
        const char* what;
        bool failCount;
    };
    // A read makes two driver calls, the count and then the image. Either one failing must give
    // the same result and the same kind of log line.
    for (const Case c : {Case{"count", true}, Case{"read", false}}) {
        logOn();
        test::FakeDriver d;
        d.image = driverImage(test::readyNodes(1));
        DiagClass w(d, sleeper);
        UnpackedData data;
        // This read fills data, so the check for empty below proves that a failing read clears
        // what the caller passed in.
        ASSERT_EQ(w.QuvReadData(data), 6);
        (c.failCount ? d.getNodesFailure : d.readFailure) = Failure(errEntryPointMissing, "missing QuvX");
        EXPECT_EQ(w.QuvReadData(data), 0) << c.what;
        EXPECT_TRUE(data.empty()) << c.what;
        EXPECT_EQ(logCount(" DiagClass.QuvReadData :missing QuvX"), 1u) << c.what;
        inst.removeLogFile();
    }
}

// A missed deadline has an outcome of its own, while a lost helper and a missing entry point share
// DriverCallFailed. The failure number is kept in each case, so the last two can still be told
// apart.
TEST_F(DiagClassTest, AFailedReadTellsACallThatMissedItsDeadlineFromOneThatFailed)
{
    struct Case {
        int32_t number;
        PollOutcomeClass outcome;
    };
    for (const Case c : {Case{errDriverNotAnswering, PollOutcomeClass::DriverNotAnswering},
                         Case{errDriverHelperLost, PollOutcomeClass::DriverCallFailed},
                         Case{errEntryPointMissing, PollOutcomeClass::DriverCallFailed}}) {
        test::FakeDriver d;
        d.readFailure = Failure(c.number);
        DiagClass w(d, sleeper);
        UnpackedData data;
        EXPECT_EQ(w.QuvReadData(data), 0) << c.number;
        EXPECT_EQ(w.lastReadFailure().outcome, c.outcome) << c.number;
        EXPECT_EQ(w.lastReadFailure().number, c.number);
    }
}

// --- simulation -----------------------------------------------------------------------------

class SimulationRead : public DiagClassTest {
protected:
    // The flag is set before the test body runs because DiagClass takes it over when it is
    // created; setting it later would leave the object reading from the driver.
    SimulationRead() { QuvGlobal().bSimData = true; }
};

TEST_F(SimulationRead, TakesTheSimulationFlagAtCreation)
{
    DiagClass sim(driver, sleeper);
    EXPECT_TRUE(sim.bSimulateQuv);
    // Switching the flag off affects objects created from here on, while sim keeps the mode it was
    // created with.
    QuvGlobal().bSimData = false;
    DiagClass real(driver, sleeper);
    EXPECT_FALSE(real.bSimulateQuv);
}

TEST_F(SimulationRead, OneNodeExample)
{
    // Sixteen values: four of header, six for the node and six of trailer. The lines end in a bare
    // line feed here and in CR LF in simText, and both are read.
    inst.writeFile(kSimFile, "Example for one node\nNodes=1\n0, 0, 0, 0, 0, 255, 0, 255, 0, 15, 0, 0, 0, 0, 0, 0\n");
    DiagClass w(driver, sleeper);
    int16_t n = 0;
    EXPECT_TRUE(w.mQuvGetNodes(n));
    EXPECT_EQ(n, 1);
    UnpackedData d;
    EXPECT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(valuesOf(d.header), (Values{0, 0, 0, 0}));
    EXPECT_EQ(nodeGroupsOf(d), (std::vector<Values>{{0, 255, 0, 255, 0, 15}}));
    EXPECT_EQ(valuesOf(*d.trailer), (Values{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w.QuvReadData(d), 5);
    // The driver is never touched.
    EXPECT_EQ(driver.getNodesCalls, 0);
    EXPECT_TRUE(driver.readCounts.empty());
}

TEST_F(SimulationRead, TwoNodesWithExtraFields)
{
    Values v = driverImage({{0, 1, 2, 3, 4, 5}, {1, 6, 7, 8, 9, 10}}, {11, 12, 13, 14, 15, 16}, {1, 2, 3, 4});
    // Two nodes need 22 values, so these two stand behind the trailer.
    v.insert(v.end(), {77, 78});
    inst.writeFile(kSimFile, simText("Nodes=2", v));
    DiagClass w(driver, sleeper);
    UnpackedData d;
    EXPECT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(nodeGroupsOf(d), (std::vector<Values>{{0, 1, 2, 3, 4, 5}, {1, 6, 7, 8, 9, 10}}));
    EXPECT_EQ(valuesOf(*d.trailer), (Values{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(d.Count(), 6);

    // Extra fields are not unpacked but take part in change detection, as does the first value.
    v.back() = 79;
    inst.writeFile(kSimFile, simText("Nodes=2", v));
    EXPECT_EQ(w.QuvReadData(d), 6);
    // In a driver read a change of the first value alone goes unnoticed; in simulation it counts
    // as a change.
    v.front() = 9;
    inst.writeFile(kSimFile, simText("Nodes=2", v));
    EXPECT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(w.QuvReadData(d), 5);
}

TEST_F(SimulationRead, ValuesAreRoundedHalfToEven)
{
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 254.5 gives 254. A quoted number
    // is accepted as well. The count 0.4 rounds to 0, so ten values are enough for header and
    // trailer.
    inst.writeFile(kSimFile, "t\nNodes=0.4\n0.5, 1.5, 254.5, \"3\", 0, 0, 0, 0, 0, 0\n");
    DiagClass w(driver, sleeper);
    UnpackedData d;
    ASSERT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(valuesOf(d.header), (Values{0, 2, 254, 3}));
}

TEST_F(SimulationRead, MissingOrMalformedFileGivesZeroWithoutALogLine)
{
    const Values good = driverImage(test::readyNodes(2));
    struct Case {
        const char* what;
        std::optional<std::string> text;  // nullopt: no file
    };
    // Two nodes need 22 values, so ten are too few, and 1000 nodes would need 6010. Position 7
    // lies inside the first node, so a value there that is no byte stops the unpacking. The driver
    // path answers 8 for such a value, but simulation answers 0. 40000 is above 32767, the largest
    // 16-bit count.
    const Case cases[] = {
        {"missing file", std::nullopt},
        {"title only", "Simulation"},
        {"fewer values than two nodes need", simText("Nodes=2", Values(10, 0))},
        {"non-numeric field", "t\nNodes=0\n0,0,abc,0,0,0,0,0,0,0\n"},
        {"empty field", "t\nNodes=0\n0,0,,0,0,0,0,0,0,0\n"},
        {"value above 255", simText("Nodes=2", [&] { auto v = good; v[7] = 256; return v; }())},
        {"negative value", simText("Nodes=2", [&] { auto v = good; v[7] = -1; return v; }())},
        {"count beyond the Integer range", simText("Nodes=40000", good)},
        {"count far beyond the values", simText("Nodes=1000", good)},
    };
    logOn();
    for (const auto& c : cases) {
        // Writes the good file again for each case, since the case before may have removed or
        // replaced it.
        inst.writeFile(kSimFile, simText("Nodes=2", good));
        DiagClass w(driver, sleeper);
        UnpackedData d;
        ASSERT_EQ(w.QuvReadData(d), 6) << c.what;

        if (c.text) inst.writeFile(kSimFile, *c.text);
        else std::filesystem::remove(inst.native(kSimFile));
        EXPECT_EQ(w.QuvReadData(d), 0) << c.what;
        EXPECT_TRUE(d.empty()) << c.what;
        if (c.text) {
            // Reading stops early in these cases, and the file must be closed on those paths too,
            // or repeated polls would use up descriptors.
            EXPECT_EQ(test::openDescriptorsOn(inst.native(kSimFile)), 0) << c.what;
        }

        // The failed read left the last raw data alone.
        inst.writeFile(kSimFile, simText("Nodes=2", good));
        EXPECT_EQ(w.QuvReadData(d), 5) << c.what;
    }
    // Creating the objects writes log lines of its own, so the check is that none begins with the
    // prefix of the read, not that the log is empty.
    for (const auto& m : logMessages()) EXPECT_EQ(m.rfind(" DiagClass.QuvReadData", 0), std::string::npos) << m;
}

TEST_F(SimulationRead, NodeCountFailuresAreLoggedAndGive255)
{
    logOn();
    DiagClass w(driver, sleeper);
    int16_t n = 0;
    EXPECT_FALSE(w.mQuvGetNodes(n));
    EXPECT_EQ(n, 255);
    inst.writeFile(kSimFile, "t\nNodes=99999\n");
    EXPECT_FALSE(w.mQuvGetNodes(n));
    // w is still alive when the log is read, so there is a start line but no end line.
    EXPECT_EQ(logMessages(), (std::vector<std::string>{"DiagClass logging Start", " DiagClass.mQuvGetNodes:File not found",
                                                       " DiagClass.mQuvGetNodes:Overflow"}));
    // The retries with pauses belong to the driver; a failed count from the file is final at once.
    EXPECT_TRUE(sleeper.pauses.empty());
}

TEST_F(SimulationRead, AnotherFileCanBeNamed)
{
    inst.writeFile("C:\\elsewhere\\image.txt", simText("Nodes=0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // No file is written at the usual path, so the 6 below can only come from the named one. With
    // no nodes the trailer starts at the fifth value.
    DiagClass w(driver, sleeper, inst.native("C:\\elsewhere\\image.txt").string());
    UnpackedData d;
    EXPECT_EQ(w.QuvReadData(d), 6);
    EXPECT_EQ(valuesOf(*d.trailer), (Values{5, 6, 7, 8, 9, 10}));
}

// A poll reads the simulation file once: the count request of a turn keeps what it read for the
// read that follows; a read without fields of its turn, or outside a turn, reads the file.
TEST_F(SimulationRead, APollTurnReadsTheFileOnceForCountAndImage)
{
    const Values first = driverImage(test::readyNodes(1));
    const Values second = driverImage(test::readyNodes(2));
    inst.writeFile(kSimFile, simText("Nodes=1", first));
    DiagClass w(driver, sleeper);
    UnpackedData d;
    int16_t n = 0;
    {
        // The turn lasts as long as this object. Within it the count request keeps the fields it
        // read, and the next read uses them up.
        const DiagClass::PollTurn turn(w);
        ASSERT_TRUE(w.mQuvGetNodes(n));
        EXPECT_EQ(n, 1);
        // The file changes between count and read. The first read still delivers one node,
        // matching the count, and the second finds no kept fields and sees two nodes.
        inst.writeFile(kSimFile, simText("Nodes=2", second));
        EXPECT_EQ(w.QuvReadData(d), 6);
        EXPECT_EQ(nodeGroupsOf(d).size(), 1u);  // count and image of one version of the file
        EXPECT_EQ(w.QuvReadData(d), 6);
        EXPECT_EQ(nodeGroupsOf(d).size(), 2u);
    }
    inst.writeFile(kSimFile, simText("Nodes=1", first));
    ASSERT_TRUE(w.mQuvGetNodes(n));
    EXPECT_EQ(n, 1);
    inst.writeFile(kSimFile, simText("Nodes=2", second));
    // Had the count request kept its fields outside a turn, this read would deliver the one-node
    // version and answer 6.
    EXPECT_EQ(w.QuvReadData(d), 5);  // the second version, as the last read found it
    EXPECT_EQ(nodeGroupsOf(d).size(), 2u);

    // A count request that found no file leaves the read to look for itself.
    std::filesystem::remove(inst.native(kSimFile));
    {
        const DiagClass::PollTurn turn(w);
        EXPECT_FALSE(w.mQuvGetNodes(n));
        EXPECT_EQ(w.QuvReadData(d), 0);
        EXPECT_EQ(w.lastReadFailure().outcome, PollOutcomeClass::SimFileMissing);
    }
    {
        const DiagClass::PollTurn turn(w);
        EXPECT_FALSE(w.mQuvGetNodes(n));
        // The file appears after the count request has failed. The read succeeds because a failed
        // request keeps nothing, not even the fact that the file was missing.
        inst.writeFile(kSimFile, simText("Nodes=1", first));
        EXPECT_EQ(w.QuvReadData(d), 6);
        EXPECT_EQ(nodeGroupsOf(d).size(), 1u);
    }
}

TEST_F(SimulationRead, AnEditBetweenTwoReadsIsSeen)
{
    const Values before = driverImage(test::readyNodes(2));
    Values after = before;
    after[5] = 254;  // three digits as before: the file keeps its size
    Values longer = before;
    // One digit in place of three makes the file shorter, for the edits that do not keep its size.
    longer[5] = 7;
    for (const auto& edit : test::fileEdits()) {
        inst.writeFile(kSimFile, simText("Nodes=2", before));
        // A new object for each kind of edit starts without earlier data, so the first read
        // answers 6 whatever the edit before left behind.
        DiagClass w(driver, sleeper);
        UnpackedData d;
        ASSERT_EQ(w.QuvReadData(d), 6) << edit.name;
        ASSERT_EQ(w.QuvReadData(d), 5) << edit.name;
        const Values& now = edit.keepsSize ? after : longer;
        edit.apply(inst.native(kSimFile), simText("Nodes=2", now));
        EXPECT_EQ(w.QuvReadData(d), 6) << edit.name;
        // Group 0, value 1 is position 5 of the image, the one changed above, because the header
        // takes positions 0 to 3.
        EXPECT_EQ(nodeGroupsOf(d)[0][1], now[5]) << edit.name;
        EXPECT_EQ(w.QuvReadData(d), 5) << edit.name;
    }
}

}  // namespace
}  // namespace quv
