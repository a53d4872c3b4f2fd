#pragma once
// The first-out of a script's control (history/firstout.h) and the feed of its polls: the
// script tells the feed of the starts and view closings it makes, as a host does, and answers
// ack, firstout and the firstOut field of model from the first-out.
#include <iosfwd>
#include <memory>

namespace quv {
class JsonWriter;
}
namespace quv::history {
class FirstOutObserver;
class PollFeed;
}
namespace quv::shell {
class QuvDiagDisplay;
}

namespace quv::script {

class ScriptFirstOut {
public:
    // feed and firstOut: another program's (both or neither), which its display's observers
    // share; without them a feed and a first-out of the script's own follow display. display
    // (and the given feed and first-out) must outlive this.
    explicit ScriptFirstOut(shell::QuvDiagDisplay& display, history::PollFeed* feed = nullptr,
                            history::FirstOutObserver* firstOut = nullptr);
    ~ScriptFirstOut();
    ScriptFirstOut(const ScriptFirstOut&) = delete;
    ScriptFirstOut& operator=(const ScriptFirstOut&) = delete;

    // After InitQuv and after CloseView.
    void started();
    void viewClosed();

    // ack: the set is cleared, the next drop counts again.
    void acknowledge();
    // firstout: {"firstOut":[N,...]}, node numbers ascending.
    void print(std::ostream& out) const;
    // model's field "firstOut":[N,...].
    void writeField(JsonWriter& w) const;

private:
    std::unique_ptr<history::FirstOutObserver> ownFirstOut_;
    std::unique_ptr<history::PollFeed> ownFeed_;
    history::PollFeed& feed_;
    history::FirstOutObserver& firstOut_;
};

}  // namespace quv::cli
