/*
 * Passes a script's starts, view closings and acknowledgements to one feed and first-out, given or
 * owned, and writes the first-out's nodes as JSON.
 */
#include "script/scriptfirstout.h"

#include <ostream>

#include "history/firstoutobserver.h"
#include "history/pollfeed.h"
#include "support/json.h"

namespace quv::script {

// Given only one of the two, it still makes its own pair. The references bind to the owned
// objects, so the owning pointers must stay declared before them.
ScriptFirstOut::ScriptFirstOut(shell::QuvDiagDisplay& display, history::PollFeed* feed, history::FirstOutObserver* firstOut)
    : ownFirstOut_(feed && firstOut ? nullptr : std::make_unique<history::FirstOutObserver>()),
      ownFeed_(feed && firstOut ? nullptr : std::make_unique<history::PollFeed>(display)),
      feed_(ownFeed_ ? *ownFeed_ : *feed),
      firstOut_(ownFirstOut_ ? *ownFirstOut_ : *firstOut)
{
    if (ownFeed_) ownFeed_->subscribe(*ownFirstOut_);
}

// Defaulted here because unique_ptr needs the complete types, which the header only
// forward-declares.
ScriptFirstOut::~ScriptFirstOut() = default;

void ScriptFirstOut::started() { feed_.started(); }
void ScriptFirstOut::viewClosed() { feed_.viewClosed(); }
void ScriptFirstOut::acknowledge() { firstOut_.acknowledge(); }

// w must be inside an open object; without nodes the array is empty.
void ScriptFirstOut::writeField(JsonWriter& w) const
{
    w.key("firstOut").beginArray();
    for (const int16_t n : firstOut_.nodes()) w.value(n);
    w.endArray();
}

void ScriptFirstOut::print(std::ostream& out) const
{
    JsonWriter w;
    w.beginObject();
    writeField(w);
    w.endObject();
    out << w.str() << "\n" << std::flush;
}

}  // namespace quv::cli
