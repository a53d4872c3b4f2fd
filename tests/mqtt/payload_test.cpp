/*
 * Checks the JSON text that statePayload writes for a circuit state, the comparison sameReading
 * makes between two states, and the two topic names. Most tests start from the state built by
 * twoNodes, turn it into text and parse that text again, so they judge what a subscriber would
 * read. One test holds the written keys against the schema file in the docs, so a field added to
 * or dropped from the payload has to change there as well.
 */
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "common/quvtest.h"
#include "mqtt/statepayload.h"

namespace quv::mqtt {
namespace {

using nlohmann::json;

// Needs at least one node: the schema test reads the keys of nodes[0], and the comparison test
// changes an input of it.
CircuitState twoNodes()
{
    CircuitState s;
    // 2026-12-26 01:02:03.045 UTC
    s.readAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798246923045));
    s.outcome = PollOutcomeClass::SimFileMissing;
    s.outcomeReason = "simulation file missing: /x/data.dat";
    s.live = false;
    s.notLiveReason = "simulation file missing: /x/data.dat";
    NodeState a;
    a.number = 1;
    a.typeName = "TPX";
    a.displayState = 0;
    NodeState b;
    b.number = 2;
    b.typeName = "DOOR1";
    b.displayState = 2;
    // Inputs 0 and 11 are the two ends of the twelve, so a list cut short or shifted by one shows
    // up.
    b.inputs[0] = true;
    b.inputs[11] = true;
    b.errorCount = 3;
    s.nodes = {a, b};
    s.errorProtocol = {1, 0, 255, 4, 5, 0, 7};
    s.errors = {"Kommunikationsfehler 12", "Global error 3"};
    s.firstOut = {2};
    return s;
}

TEST(StatePayload, HoldsEveryFieldWithItsType)
{
    const json j = json::parse(statePayload("cell-7", twoNodes()));
    EXPECT_EQ(j["schema"], 1);
    EXPECT_EQ(j["cell"], "cell-7");
    EXPECT_EQ(j["time"], "2026-12-26T01:02:03.045Z");
    EXPECT_EQ(j["outcome"]["class"], 3);
    EXPECT_EQ(j["outcome"]["name"], "sim-file-missing");
    EXPECT_EQ(j["outcome"]["reason"], "simulation file missing: /x/data.dat");
    // A JSON boolean never equals a number or a string, so 0 or "false" here would fail.
    EXPECT_EQ(j["live"], false);
    EXPECT_EQ(j["notLiveReason"], "simulation file missing: /x/data.dat");
    EXPECT_EQ(j["nodeCount"], 2);
    ASSERT_EQ(j["nodes"].size(), 2u);
    // Nodes keep the order of the state's list: index 1 holds node number 2.
    const json& n = j["nodes"][1];
    EXPECT_EQ(n["number"], 2);
    EXPECT_EQ(n["type"], "DOOR1");
    EXPECT_EQ(n["state"], 2);
    EXPECT_EQ(n["errors"], 3);
    ASSERT_EQ(n["inputs"].size(), 12u);
    EXPECT_EQ(n["inputs"][0], true);
    EXPECT_EQ(n["inputs"][1], false);
    EXPECT_EQ(n["inputs"][11], true);
    EXPECT_EQ(j["errorProtocol"], json({1, 0, 255, 4, 5, 0, 7}));
    EXPECT_EQ(j["errors"], json({"Kommunikationsfehler 12", "Global error 3"}));
    EXPECT_EQ(j["firstOut"], json({2}));
}

TEST(StatePayload, AnEmptyCircuitHasEmptyLists)
{
    const json j = json::parse(statePayload("c", CircuitState{}));
    EXPECT_EQ(j["nodeCount"], 0);
    // empty() is true for null as well; is_array() is what tells [] from null.
    EXPECT_TRUE(j["nodes"].is_array() && j["nodes"].empty());
    EXPECT_TRUE(j["errorProtocol"].is_array() && j["errorProtocol"].empty());
    EXPECT_TRUE(j["errors"].is_array() && j["errors"].empty());
    EXPECT_TRUE(j["firstOut"].is_array() && j["firstOut"].empty()) << "written without a first-out too";
    EXPECT_EQ(j["outcome"]["name"], "not-started");
}

// A text of the installation that is no UTF-8 must not cost the publish.
TEST(StatePayload, BytesThatAreNoUtf8AreReplaced)
{
    CircuitState s;
    // FC followed by r is no valid UTF-8 sequence. It comes out as EF BF BD, the replacement
    // character U+FFFD, and the letters around it stay.
    s.errors = {std::string("T\xFCr offen")};
    const std::string text = statePayload("c", s);
    const json j = json::parse(text);
    EXPECT_EQ(j["errors"][0], "T\xEF\xBF\xBDr offen");
}

TEST(StatePayload, TheTimeOfTheReadAloneIsNoNewReading)
{
    const CircuitState a = twoNodes();
    CircuitState b = a;
    b.readAt += std::chrono::seconds(5);
    EXPECT_TRUE(sameReading(a, b));
    b.nodes[0].inputs[4] = true;
    EXPECT_FALSE(sameReading(a, b));
    // Starts again from a, so that each check rests on one difference alone; an earlier change
    // left in place would hide a field that is not compared.
    b = a;
    b.errors.push_back("x");
    EXPECT_FALSE(sameReading(a, b));
    b = a;
    b.live = true;
    EXPECT_FALSE(sameReading(a, b));
    b = a;
    b.outcome = PollOutcomeClass::SimFileUnreadable;
    EXPECT_FALSE(sameReading(a, b));
    // An acknowledge changes what a watcher must show without a new read.
    b = a;
    b.firstOut.clear();
    EXPECT_FALSE(sameReading(a, b));
    // The read after a changed one is unchanged: the same cell, nothing new to send.
    CircuitState changed = a, unchanged = a;
    // The outcome counts as a difference in the check above, yet ReadChanged and ReadUnchanged
    // count as one, and so do their differing reasons.
    changed.outcome = PollOutcomeClass::ReadChanged;
    changed.outcomeReason = "read, changed";
    unchanged.outcome = PollOutcomeClass::ReadUnchanged;
    unchanged.outcomeReason = "read, unchanged";
    EXPECT_TRUE(sameReading(changed, unchanged));
}

// The schema file documents the payload: every field written is named and required there, and
// every field it requires is written.
TEST(StatePayload, TheSchemaFileNamesEveryField)
{
    std::ifstream file(std::string(QUVDIAG_SOURCE_DIR) + "/docs/mqtt-state.schema.json");
    ASSERT_TRUE(file.good());
    const json schema = json::parse(file);
    const json payload = json::parse(statePayload("c", twoNodes()));
    const auto keysOf = [](const json& object) {
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.insert(key);
        return keys;
    };
    const auto requiredOf = [](const json& node) { return node["required"].get<std::set<std::string>>(); };
    // Sets are compared for equality, so a key missing on either side fails; the order of the keys
    // does not matter.
    EXPECT_EQ(keysOf(payload), requiredOf(schema));
    EXPECT_EQ(keysOf(payload), keysOf(schema["properties"]));
    EXPECT_EQ(keysOf(payload["outcome"]), requiredOf(schema["properties"]["outcome"]));
    EXPECT_EQ(keysOf(payload["nodes"][0]), requiredOf(schema["properties"]["nodes"]["items"]));
    EXPECT_EQ(schema["properties"]["schema"]["const"], kStateSchema);
}

TEST(StatePayload, Topics)
{
    // The cell is one topic level, which lets a subscription to quvdiag/+/state match the state of
    // each cell but not its status.
    EXPECT_EQ(stateTopic("cell-7"), "quvdiag/cell-7/state");
    EXPECT_EQ(statusTopic("cell-7"), "quvdiag/cell-7/status");
}

}  // namespace
}  // namespace quv::mqtt
