// The historian's intake on arbitrary messages, as anyone may publish them on a cell's topics,
// and on memories read back from its database: records split by a line "~~"; a record is a
// topic line and the payload after it, "@memory TEXT" a cell's remembered state (as the cells
// table holds it) for cell "c", "@later" the clock moved on past staleness. It never throws, and
// every event it makes is one the schema can hold and the history's names can name.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "historian/cellintake.h"

namespace {

std::vector<std::string_view> records(std::string_view data)
{
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t cut = data.find("\n~~\n");
        out.push_back(data.substr(0, cut));
        if (cut == std::string_view::npos) return out;
        data.remove_prefix(cut + 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace quv::historian;
    CellIntake intake(8);
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    auto steady = CellIntake::SteadyTime(std::chrono::hours(1));
    for (const std::string_view r : records(std::string_view(reinterpret_cast<const char*>(data), size))) {
        Batch b;
        if (r.starts_with("@memory ")) {
            CellMemory m;
            m.cell = "c";
            m.presence = quv::mqtt::CellPresence::Online;
            if (decodeImage(r.substr(8), m)) {
                FUZZ_CHECK(m.image);
                for (const int16_t node : m.firstOut) FUZZ_CHECK(node >= 1 && static_cast<std::size_t>(node) <= m.image->nodes.size());
                // What is read back is written back the same.
                CellMemory again = m;
                FUZZ_CHECK(decodeImage(encodeImage(m), again) && again == m);
            }
            intake.remember({m}, steady);
            continue;
        }
        if (r == "@later") {
            now += std::chrono::minutes(3);
            steady += std::chrono::minutes(3);
            intake.judgeStale(now, steady, std::chrono::seconds(150), b);
        } else {
            const std::size_t line = r.find('\n');
            const std::string_view topic = r.substr(0, line), payload = line == std::string_view::npos ? "" : r.substr(line + 1);
            const CellIntake::Result taken = intake.take(topic, payload, now, steady, b);
            FUZZ_CHECK((taken.taken == CellIntake::Taken::Accepted) == taken.why.empty());
        }
        FUZZ_CHECK(intake.cellCount() <= 9);
        for (const StoredEvent& e : b.events) {
            FUZZ_CHECK(e.event.node >= 0 && e.event.node <= 32);
            FUZZ_CHECK(e.event.input >= kInputFirstOut && e.event.input <= 12);
            FUZZ_CHECK(!e.event.firstOut || e.event.node >= 1);
        }
        for (const CellMemory& m : b.cells) FUZZ_CHECK(!m.image || m.image->nodes.size() <= 32);
        now += std::chrono::milliseconds(200);
        steady += std::chrono::milliseconds(200);
    }
    return 0;
}
