/*
 * Turns the bytes of a received state message into a ReceivedState, or into nothing plus one
 * English reason. readStatePayload checks the size, lets FlatJson parse the text and hands the
 * document to a Reader, whose stateOf walks the fields and calls nodeOf for each node. The typed
 * getters do most of the checking: a value of the wrong kind or range ends in refuse, which throws
 * Refused through all levels back to readStatePayload. A half-filled state is dropped on the way
 * and never returned.
 */
#include "mqtt/statereader.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "history/historycsv.h"
#include "mqtt/flatjson.h"
#include "mqtt/statepayload.h"

namespace quv::mqtt {

namespace {

using Index = FlatJson::Index;
using Kind = FlatJson::Kind;

// Bounds nodeCount and the node numbers, and through nodeCount the entries of firstOut, so
// narrowing them to int16_t loses nothing.
constexpr int kMaxNodes = 32;
constexpr int kInputs = 12;
// Has to stay the highest enumerator of PollOutcomeClass: stateOf casts an integer from 0 to this
// value to the enum, and a class added behind it would be refused as out of range.
constexpr int kLastOutcomeClass = static_cast<int>(PollOutcomeClass::PollingHalted);

// Thrown inside the reader only, to give up with why; never leaves readStatePayload.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refused{std::move(why)}; }

// The payload read: what its values are looked up in.
class Reader {
public:
    // Keeps a reference only, so the document must outlive the Reader.
    explicit Reader(const FlatJson& d) : d_(d) {}

    // where is the path in front of name and serves the message only: with "nodes[2]." and "type"
    // the reason reads "nodes[2].type is missing". Fields that may be absent are looked up with
    // member directly instead.
    Index field(Index object, const char* name, const std::string& where) const
    {
        const Index v = d_.member(object, name);
        if (v == FlatJson::kNone) refuse(where + name + " is missing");
        return v;
    }

    // The two kinds are compared in their own types, so a huge unsigned value cannot wrap to a
    // negative one and slip under hi. hi must not be negative, because the cast to uint64_t would
    // turn it into a very large bound. lo is tested for signed values only; a caller with a lower
    // bound above 0 needs a check of its own, as nodeOf has with the node's position and stateOf
    // with firstOut.
    int64_t integerIn(Index v, int64_t lo, int64_t hi, const std::string& what) const
    {
        // An unsigned value above the signed range is out of every range asked for here.
        if (d_.kind(v) == Kind::Unsigned) {
            if (d_.unsignedInteger(v) > static_cast<uint64_t>(hi)) refuse(what + " is out of range");
            return static_cast<int64_t>(d_.unsignedInteger(v));
        }
        if (d_.kind(v) != Kind::Integer) refuse(what + " is not an integer");
        const int64_t n = d_.integer(v);
        if (n < lo || n > hi) refuse(what + " is out of range");
        return n;
    }

    int64_t integerField(Index object, const char* name, int64_t lo, int64_t hi, const std::string& where = {}) const
    {
        return integerIn(field(object, name, where), lo, hi, where + name);
    }

    // Returns a copy, so the text stays valid after the document is gone.
    std::string stringField(Index object, const char* name, const std::string& where = {}) const
    {
        const Index v = field(object, name, where);
        if (d_.kind(v) != Kind::String) refuse(where + name + " is not a string");
        return std::string(d_.string(v));
    }

    bool boolField(Index object, const char* name, const std::string& where = {}) const
    {
        const Index v = field(object, name, where);
        if (d_.kind(v) != Kind::Boolean) refuse(where + name + " is not a boolean");
        return d_.boolean(v);
    }

    // Checks the kind only; the number and the kinds of the elements are left to the caller.
    Index arrayField(Index object, const char* name, const std::string& where = {}) const
    {
        const Index v = field(object, name, where);
        if (d_.kind(v) != Kind::Array) refuse(where + name + " is not an array");
        return v;
    }

    // Exactly the form the publisher writes: 2026-12-26T09:12:03.250Z.
    std::chrono::system_clock::time_point isoTimeField(Index object) const
    {
        // The form is compared character by character before parseIsoTime is asked.
        // "2026-12-26T09:12:03Z" has 20 characters instead of 24 and is refused for its length
        // alone. A text of the right form is still refused when parseIsoTime gives no time for it.
        const std::string text = stringField(object, "time");
        static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
        bool formed = text.size() == kForm.size();
        for (std::size_t i = 0; formed && i < text.size(); ++i)
            formed = kForm[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kForm[i];
        const auto t = formed ? history::parseIsoTime(text) : std::nullopt;
        if (!t) refuse("time is not an ISO 8601 UTC time with milliseconds");
        return *t;
    }

    // index is the zero-based place in the array, while the node's number counts from 1: the
    // element called nodes[2] in a message must carry number 3. Gaps, duplicates and a changed
    // order are all refused by that one comparison.
    NodeState nodeOf(Index n, std::size_t index) const
    {
        const std::string where = "nodes[" + std::to_string(index) + "].";
        if (d_.kind(n) != Kind::Object) refuse("nodes[" + std::to_string(index) + "] is not an object");
        NodeState s;
        s.number = static_cast<int16_t>(integerField(n, "number", 1, kMaxNodes, where));
        if (static_cast<std::size_t>(s.number) != index + 1) refuse(where + "number is not the node's position");
        s.typeName = stringField(n, "type", where);
        s.displayState = static_cast<int16_t>(integerField(n, "state", -1, 3, where));
        const Index inputs = arrayField(n, "inputs", where);
        // Checked before the loop, which relies on it: i stays below 12 when s.inputs[i] is
        // written.
        if (d_.size(inputs) != kInputs) refuse(where + "inputs does not hold 12 values");
        std::size_t i = 0;
        for (Index v = d_.first(inputs); v != FlatJson::kNone; v = d_.next(v), ++i) {
            if (d_.kind(v) != Kind::Boolean) refuse(where + "inputs holds a value that is not a boolean");
            s.inputs[i] = d_.boolean(v);
        }
        s.errorCount = static_cast<int16_t>(integerField(n, "errors", 0, std::numeric_limits<int16_t>::max(), where));
        if (const Index labels = d_.member(n, "labels"); labels != FlatJson::kNone) {
            // Only an array of exactly two elements gives an a, and then b exists too. For
            // everything else a is kNone, and the test below stops there before it asks for the
            // kind of a missing element.
            const Index a = d_.kind(labels) == Kind::Array && d_.size(labels) == 2 ? d_.first(labels) : FlatJson::kNone;
            const Index b = a != FlatJson::kNone ? d_.next(a) : FlatJson::kNone;
            if (a == FlatJson::kNone || d_.kind(a) != Kind::String || d_.kind(b) != Kind::String)
                refuse(where + "labels is not an array of two strings");
            s.labels = {std::string(d_.string(a)), std::string(d_.string(b))};
        }
        return s;
    }

    ReceivedState stateOf(std::string_view topicCell) const
    {
        const Index j = d_.root();
        if (d_.kind(j) != Kind::Object) refuse("the payload is not a JSON object");
        const Index schema = field(j, "schema", {});
        // The schema is settled before any other field is read, so a payload of another version is
        // refused for its version and not for a field that changed with it.
        if (!d_.isInteger(schema)) refuse("schema is not an integer");
        if (d_.kind(schema) == Kind::Unsigned ? d_.unsignedInteger(schema) > kStateSchema : d_.integer(schema) > kStateSchema)
            refuse("schema " + d_.integerText(schema) + " is newer than " + std::to_string(kStateSchema) + ": not read");
        if (d_.integer(schema) != kStateSchema) refuse("schema " + d_.integerText(schema) + " is not " + std::to_string(kStateSchema));

        ReceivedState r;
        r.cell = stringField(j, "cell");
        // The received name is written into the reason as a JSON string, which escapes quotes and
        // control characters. The replace handler matters: with the default one, dump throws on
        // invalid UTF-8.
        if (r.cell != topicCell)
            refuse("the cell " + nlohmann::json(r.cell).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                   " is not the topic's");
        CircuitState& s = r.state;
        s.readAt = isoTimeField(j);
        const Index outcome = field(j, "outcome", {});
        if (d_.kind(outcome) != Kind::Object) refuse("outcome is not an object");
        s.outcome = static_cast<PollOutcomeClass>(integerField(outcome, "class", 0, kLastOutcomeClass, "outcome."));
        // The class is sent as a number and as a name; a sender whose numbering differs from this
        // enum is noticed here.
        if (stringField(outcome, "name", "outcome.") != outcomeName(s.outcome)) refuse("outcome.name does not match its class");
        s.outcomeReason = stringField(outcome, "reason", "outcome.");
        s.live = boolField(j, "live");
        s.notLiveReason = stringField(j, "notLiveReason");

        const int64_t count = integerField(j, "nodeCount", 0, kMaxNodes);
        const Index nodes = arrayField(j, "nodes");
        // count is at most 32, so this comparison also limits the reserve and the loop below.
        if (d_.size(nodes) != static_cast<std::size_t>(count)) refuse("nodeCount is not the number of nodes");
        s.nodes.reserve(d_.size(nodes));
        std::size_t i = 0;
        for (Index n = d_.first(nodes); n != FlatJson::kNone; n = d_.next(n), ++i) s.nodes.push_back(nodeOf(n, i));

        const Index protocol = arrayField(j, "errorProtocol");
        if (d_.size(protocol) > kStateImageLimit) refuse("errorProtocol holds too many values");
        for (Index b = d_.first(protocol); b != FlatJson::kNone; b = d_.next(b))
            s.errorProtocol.push_back(static_cast<uint8_t>(integerIn(b, 0, 255, "errorProtocol")));
        const Index errors = arrayField(j, "errors");
        for (Index e = d_.first(errors); e != FlatJson::kNone; e = d_.next(e)) {
            if (d_.kind(e) != Kind::String) refuse("errors holds a value that is not a string");
            s.errors.emplace_back(d_.string(e));
        }
        // A missing image leaves s.image empty, but one that is present must be right in kind,
        // size and range. firstOut below is treated the same way.
        if (const Index image = d_.member(j, "image"); image != FlatJson::kNone) {
            if (d_.kind(image) != Kind::Array) refuse("image is not an array");
            if (d_.size(image) > kStateImageLimit) refuse("image holds more than 256 values");
            s.image.reserve(d_.size(image));
            for (Index v = d_.first(image); v != FlatJson::kNone; v = d_.next(v))
                s.image.push_back(static_cast<int32_t>(
                    integerIn(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "image")));
        }
        if (const Index firstOut = d_.member(j, "firstOut"); firstOut != FlatJson::kNone) {
            if (d_.kind(firstOut) != Kind::Array) refuse("firstOut is not an array");
            for (Index v = d_.first(firstOut); v != FlatJson::kNone; v = d_.next(v)) {
                // integerIn bounds an unsigned value from above only.
                const int64_t n = integerIn(v, 1, count, "firstOut");
                if (n < 1) refuse("firstOut is out of range");
                const auto node = static_cast<int16_t>(n);
                // Strictly ascending, so duplicates go too: with nodeCount 4, [1,3] is taken while
                // [3,1] and [2,2] are refused. With nodeCount 0 only an empty array passes.
                if (!s.firstOut.empty() && node <= s.firstOut.back()) refuse("firstOut is not in ascending order");
                s.firstOut.push_back(node);
            }
        }
        return r;
    }

private:
    const FlatJson& d_;
};

}  // namespace

std::optional<ReceivedState> readStatePayload(std::string_view payload, std::string_view topicCell, std::string& why)
{
    why.clear();
    try {
        // Comes before the parse, so the work and memory spent on a message are bounded by its
        // size limit.
        if (payload.size() > kStatePayloadLimit)
            refuse("the payload has " + std::to_string(payload.size()) + " bytes, more than " +
                   std::to_string(kStatePayloadLimit));
        // Read in one pass into one array of values: a watcher reads a thousand states a second.
        FlatJson doc;
        if (!doc.read(payload)) refuse("the payload is not JSON");
        return Reader(doc).stateOf(topicCell);
    } catch (const Refused& r) {
        // Refused has no base class, so the std::exception handler below would not catch it.
        why = r.why;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        why = std::string("the payload cannot be read: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace quv::mqtt
