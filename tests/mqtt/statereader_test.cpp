// Reading state payloads as they arrive from a broker: what the publisher writes comes back
// field by field, and anything else is refused with a reason, never thrown.
#include <nlohmann/json.hpp>

#include <limits>

#include "common/quvtest.h"
#include "mqtt/statepayload.h"
#include "mqtt/statereader.h"

namespace quv::mqtt {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Gives a state with every list filled and with values at the edges of their ranges. The refusal
// tests rely on its shape: they edit node indexes 0 to 2, and the counts and first-out numbers
// they try are wrong only because there are exactly three nodes.
CircuitState fullState()
{
    CircuitState s;
    // The 45 ms at the end make a reader that drops or misplaces the fraction show up. The value
    // is in whole milliseconds, so it can come back exactly equal.
    s.readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    s.outcome = PollOutcomeClass::ReadChanged;
    s.outcomeReason = "read, changed";
    s.live = true;
    for (int16_t nr = 1; nr <= 3; ++nr) {
        NodeState n;
        n.number = nr;
        n.typeName = nr == 2 ? "DOOR1" : "PWR";
        n.displayState = static_cast<int16_t>(nr - 2);  // -1, 0, 1
        // Each node has a different single input set (node 1 at index 1, node 3 at index 3), so
        // inputs that are shifted, or mixed up between nodes, compare unequal.
        n.inputs[static_cast<std::size_t>(nr)] = true;
        n.errorCount = static_cast<int16_t>(nr * 100);
        // Node 3 has an empty second label and the others a two-byte UTF-8 letter, so both must
        // survive the trip through JSON.
        n.labels = {"Label " + std::to_string(nr), nr == 3 ? "" : "T\xC3\xBCr"};
        s.nodes.push_back(n);
    }
    // 255 is the highest value accepted here; the refusal table tries 256.
    s.errorProtocol = {0, 1, 255, 3, 4, 0, 6};
    s.errors = {"QuvDiagErrCom 3", "\xE2\x9C\x93 global"};
    // Raw values may be anything a driver delivers, beyond a byte too.
    s.image = {1, 2, 3, 4, std::numeric_limits<int32_t>::min(), -1, 256, std::numeric_limits<int32_t>::max(), 0};
    // Node numbers count from 1, stand in ascending order and stay within the three nodes. The gap
    // at 2 shows that the numbers themselves are carried, not just how many there are.
    s.firstOut = {1, 3};
    return s;
}

// The cell is the one the caller expects, and a payload naming another is refused. On a refusal
// the result is empty and the reason is in why.
std::optional<ReceivedState> read(const std::string& payload, const std::string& cell, std::string& why)
{
    return readStatePayload(payload, cell, why);
}

TEST(StateReader, WhatThePublisherWritesComesBackFieldByField)
{
    // The default-constructed state is the sparse counterpart: what was never filled in must also
    // come back equal, not be refused.
    for (const CircuitState& s : {fullState(), CircuitState{}}) {
        std::string why;
        const auto r = read(statePayload("hall2-5", s), "hall2-5", why);
        // Must be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(r) << why;
        EXPECT_TRUE(why.empty());
        EXPECT_EQ(r->cell, "hall2-5");
        EXPECT_EQ(r->state.readAt, s.readAt);
        EXPECT_EQ(r->state.outcome, s.outcome);
        EXPECT_EQ(r->state.outcomeReason, s.outcomeReason);
        EXPECT_EQ(r->state.live, s.live);
        EXPECT_EQ(r->state.notLiveReason, s.notLiveReason);
        EXPECT_EQ(r->state.nodes, s.nodes);
        EXPECT_EQ(r->state.errorProtocol, s.errorProtocol);
        EXPECT_EQ(r->state.errors, s.errors);
        EXPECT_EQ(r->state.image, s.image);
        EXPECT_EQ(r->state.firstOut, s.firstOut);
        // The fields are compared singly first so that a failure names the one that differs; this
        // last check compares the states as a whole.
        EXPECT_EQ(r->state, s);
    }
}

TEST(StateReader, TheTimeComesBackToTheMillisecond)
{
    CircuitState s;
    // The time ends in 45 ms and 999 µs, so rounding to the nearest millisecond would give 46
    // where cutting off gives the expected 45.
    s.readAt = std::chrono::system_clock::time_point(std::chrono::microseconds(1798246923045999));
    std::string why;
    const auto r = read(statePayload("c", s), "c", why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->state.readAt, std::chrono::floor<std::chrono::milliseconds>(s.readAt));
}

// A publisher from before labels, the image and the first-out were added to version 1 is still
// read.
TEST(StateReader, FieldsAddedLaterMayBeMissingAndUnknownFieldsAreIgnored)
{
    json j = json::parse(statePayload("c", fullState()));
    j.erase("image");
    j.erase("firstOut");
    for (auto& n : j["nodes"]) n.erase("labels");
    // The nested braces make an object, {"x":1}, so the unknown field that has to be skipped is a
    // structured one and not just a plain value.
    j["addedLater"] = {{"x", 1}};
    std::string why;
    const auto r = read(j.dump(), "c", why);
    ASSERT_TRUE(r) << why;
    EXPECT_TRUE(r->state.image.empty());
    EXPECT_TRUE(r->state.firstOut.empty());
    // The publisher wrote "Label 1" and a second text for this node, so two empty strings can only
    // come from the erased field.
    EXPECT_EQ(r->state.nodes[0].labels, (std::array<std::string, 2>{}));
}

TEST(StateReader, RefusesWhatItWouldHaveToGuess)
{
    // The base for all the edits. Its cell matches the one asked for below, so a refusal comes
    // from the edit alone.
    const json good = json::parse(statePayload("c", fullState()));
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        // Only a part of the reason, enough to tell which check refused the payload.
        const char* why;
    };
    // Many edits sit just past a limit. With three nodes, a nodeCount of 2 is in range but differs
    // from the list, while 33 is out of range by itself. 40000 exceeds the 32767 of a 16-bit
    // count. For the image, 2^31 and -2^31 - 1 are each one step beyond the 32-bit extremes that
    // the unedited state carries. The largest 64-bit schema must count as newer, though it would
    // turn into -1 if narrowed to a signed type. Schema 1.0 stays a float when dumped, so it is
    // refused despite equalling 1.
    const std::vector<Case> cases = {
        {"schema missing", [](json& j) { j.erase("schema"); }, "schema is missing"},
        {"schema newer", [](json& j) { j["schema"] = 2; }, "newer"},
        {"schema huge", [](json& j) { j["schema"] = std::numeric_limits<uint64_t>::max(); }, "newer"},
        {"schema older", [](json& j) { j["schema"] = 0; }, "schema 0 is not 1"},
        {"schema text", [](json& j) { j["schema"] = "1"; }, "schema is not an integer"},
        {"schema float", [](json& j) { j["schema"] = 1.0; }, "schema is not an integer"},
        {"another cell", [](json& j) { j["cell"] = "d"; }, "not the topic's"},
        {"time missing", [](json& j) { j.erase("time"); }, "time is missing"},
        {"time without ms", [](json& j) { j["time"] = "2026-12-26T01:02:03Z"; }, "time is not"},
        {"time local", [](json& j) { j["time"] = "2026-12-26T01:02:03.045+01"; }, "time is not"},
        {"time signed", [](json& j) { j["time"] = "2026-12-26T+1:02:03.045Z"; }, "time is not"},
        {"time no date", [](json& j) { j["time"] = "2026-02-30T01:02:03.045Z"; }, "time is not"},
        {"time beyond the clock", [](json& j) { j["time"] = "1013-12-26T09:12:03.250Z"; }, "time is not"},
        {"outcome class", [](json& j) { j["outcome"]["class"] = 13; }, "outcome.class is out of range"},
        {"outcome name", [](json& j) { j["outcome"]["name"] = "read-unchanged"; }, "outcome.name"},
        {"outcome text", [](json& j) { j["outcome"] = "read"; }, "outcome is not an object"},
        {"live text", [](json& j) { j["live"] = "true"; }, "live is not a boolean"},
        {"count differs", [](json& j) { j["nodeCount"] = 2; }, "nodeCount is not the number of nodes"},
        {"count beyond 32", [](json& j) { j["nodeCount"] = 33; }, "nodeCount is out of range"},
        {"count negative", [](json& j) { j["nodeCount"] = -1; }, "nodeCount is out of range"},
        {"node number", [](json& j) { j["nodes"][1]["number"] = 3; }, "nodes[1].number"},
        {"node state", [](json& j) { j["nodes"][0]["state"] = 4; }, "nodes[0].state is out of range"},
        {"eleven inputs", [](json& j) { j["nodes"][0]["inputs"].erase(0); }, "12 values"},
        {"thirteen inputs", [](json& j) { j["nodes"][0]["inputs"].push_back(false); }, "12 values"},
        {"input number", [](json& j) { j["nodes"][2]["inputs"][5] = 1; }, "not a boolean"},
        {"node errors", [](json& j) { j["nodes"][0]["errors"] = 40000; }, "nodes[0].errors is out of range"},
        {"one label", [](json& j) { j["nodes"][0]["labels"] = json::array({"a"}); }, "two strings"},
        {"label number", [](json& j) { j["nodes"][0]["labels"] = json::array({"a", 1}); }, "two strings"},
        {"protocol beyond a byte", [](json& j) { j["errorProtocol"][0] = 256; }, "errorProtocol is out of range"},
        {"error number", [](json& j) { j["errors"].push_back(3); }, "errors holds"},
        {"image text", [](json& j) { j["image"] = "1,2"; }, "image is not an array"},
        {"image long", [](json& j) { j["image"] = std::vector<int>(257, 0); }, "more than 256"},
        {"image beyond 32 bits", [](json& j) { j["image"][0] = int64_t{1} << 31; }, "image is out of range"},
        {"image below 32 bits", [](json& j) { j["image"][0] = -(int64_t{1} << 31) - 1; }, "image is out of range"},
        {"image float", [](json& j) { j["image"][0] = 0.5; }, "image is not an integer"},
        {"first-out text", [](json& j) { j["firstOut"] = "1"; }, "firstOut is not an array"},
        {"first-out node 0", [](json& j) { j["firstOut"] = json::array({0}); }, "firstOut is out of range"},
        {"first-out beyond the nodes", [](json& j) { j["firstOut"] = json::array({1, 4}); }, "firstOut is out of range"},
        {"first-out descending", [](json& j) { j["firstOut"] = json::array({3, 1}); }, "not in ascending order"},
        {"first-out twice", [](json& j) { j["firstOut"] = json::array({1, 1}); }, "not in ascending order"},
        {"first-out text node", [](json& j) { j["firstOut"] = json::array({"1"}); }, "firstOut is not an integer"},
        {"an array", [](json& j) { j = json::array({1}); }, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that edits don't add up and every payload has just one
        // thing wrong.
        json j = good;
        c.edit(j);
        std::string why;
        EXPECT_FALSE(read(j.dump(), "c", why));
        EXPECT_THAT(why, HasSubstr(c.why));
    }
}

TEST(StateReader, RefusesWhatIsNoJsonOrTooLarge)
{
    std::string why;
    // In order: nothing at all, an object cut short, a complete object with text after it, a byte
    // that can't start any UTF-8 character, and arrays that are opened but never closed.
    for (const std::string& text : {std::string(), std::string("{"), std::string("{\"schema\":1}x"), std::string("\xFF"),
                                    std::string("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")}) {
        EXPECT_FALSE(read(text, "c", why)) << text;
        EXPECT_FALSE(why.empty());
    }
    // Text that is no UTF-8 inside a string is no JSON either.
    EXPECT_FALSE(read("{\"schema\":1,\"cell\":\"\xFF\"}", "\xFF", why));
    // The cell asked for was the same raw byte as the one in the payload, so a difference of cells
    // can't explain the refusal. The exact text shows that parsing itself failed.
    EXPECT_EQ(why, "the payload is not JSON");

    // The limit is on the payload as it came, checked before it is parsed.
    std::string big = statePayload("c", fullState());
    // Inserted before the closing brace, the padding is one more unknown field in an otherwise
    // valid payload, so nothing but the size can be the reason for refusing it. The padding alone
    // is as long as the limit, which puts the whole above it.
    big.insert(big.size() - 1, ",\"pad\":\"" + std::string(kStatePayloadLimit, 'x') + "\"");
    EXPECT_FALSE(read(big, "c", why));
    EXPECT_THAT(why, HasSubstr("more than 65536"));
}

TEST(StateReader, ADeepNestingIsRefusedWithoutCrashing)
{
    // The two halves add up to the limit and no more: 32768 opening and 32768 closing brackets
    // make 65536 bytes. The size check therefore lets the text through and the parser has to cope
    // with the full depth, where one stack frame per level could exhaust the stack.
    const std::string deep = std::string(kStatePayloadLimit / 2, '[') + std::string(kStatePayloadLimit / 2, ']');
    std::string why;
    EXPECT_FALSE(read(deep, "c", why));
    // The brackets balance, so this is valid JSON, and the reason must be that the outermost value
    // is an array. "Not JSON" here would mean that the parser gave up on the depth.
    EXPECT_EQ(why, "the payload is not a JSON object");
}

}  // namespace
}  // namespace quv::mqtt
