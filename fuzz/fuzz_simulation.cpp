// The simulation file reader on arbitrary files: fields never hold a line end, reading fewer
// fields gives the first ones of all, and the node count is a number or fails with 62 (fewer
// than two fields) or 6 (beyond the Integer range) only. The image then goes the way of a
// simulated read: each value a byte (else 13 or 6), unpacked into the header, one group of
// six per node and the error protocol, or failing with 9 when the file holds too few values.
#include <optional>

#include "diagnosis/diagclass.h"
#include "diagnosis/simulationfile.h"
#include "support/basic.h"
#include "fuzz_support.h"
#include "platform/textfile.h"
#include "support/failure.h"

namespace {
namespace fs = std::filesystem;
using namespace quv;

// The node count, or the failure number.
struct Count {
    std::optional<int16_t> count;
    int32_t failure = 0;
    bool operator==(const Count&) const = default;
};

template <class F>
Count countOf(F f)
{
    Count c;
    try {
        c.count = f();
    } catch (const Failure& e) {
        c.failure = e.number();
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzzInput(data, size);
    fuzz::usePlatform();
    static const std::string file = (fuzz::scratchDir() / "data.dat").string();
    fuzz::writeBytes(file, input);
    if (input.size() > platform::limits::kSimulation) {
        FUZZ_CHECK(countOf([&] { return GetSimNodeCount(file); }).failure == errFileTooLarge);
        return 0;
    }

    const std::vector<std::string> fields = readSimulationFields(file);
    std::size_t separators = 0;
    for (char c : input) separators += (c == ',' || c == '\n' || c == '\r') ? 1 : 0;
    FUZZ_CHECK(fields.size() <= separators + 1);
    for (const auto& f : fields) {
        FUZZ_CHECK(f.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(fuzz::isValidUtf8(f));
    }
    for (const std::size_t n : {0u, 1u, 2u, 3u, 257u}) {
        const std::vector<std::string> first = readSimulationFields(file, n);
        FUZZ_CHECK(first.size() == std::min(fields.size(), static_cast<std::size_t>(n)));
        FUZZ_CHECK(std::equal(first.begin(), first.end(), fields.begin()));
    }

    const Count all = countOf([&] { return simulationNodeCount(fields); });
    const Count fromFile = countOf([&] { return GetSimNodeCount(file); });
    FUZZ_CHECK(all == fromFile);
    if (fields.size() < 2) FUZZ_CHECK(all.failure == errInputPastEnd);
    else FUZZ_CHECK(all.count || all.failure == errOverflow);
    if (all.count && fields[1].find('=') == std::string::npos) FUZZ_CHECK(*all.count == 0);
    if (!all.count) return 0;

    std::vector<int32_t> raw;
    try {
        for (std::size_t i = 2; i < fields.size(); ++i) raw.push_back(CByte(CDbl(fields[i])));
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == errTypeMismatch || f.number() == errOverflow);
        return 0;
    }
    const int32_t nodes = *all.count;
    const std::size_t needed = 4 + 6 * static_cast<std::size_t>(std::max(nodes, int32_t{0})) + 6;
    UnpackedData image;
    ValueGroup group;
    try {
        unpackImage(raw, nodes, image, group);
    } catch (const Failure& f) {
        FUZZ_CHECK(f.number() == errSubscript);
        FUZZ_CHECK(raw.size() < needed);
        FUZZ_CHECK(group.Count() < 6);
        FUZZ_CHECK(!image.nodes || !image.trailer);
        return 0;
    }
    FUZZ_CHECK(raw.size() >= needed);
    FUZZ_CHECK(image.header.Count() == 4);
    FUZZ_CHECK(image.nodes && image.nodes->Count() == std::max(nodes, int32_t{0}));
    FUZZ_CHECK(image.trailer && image.trailer->Count() == 6);
    std::size_t pos = 0;
    const auto same = [&](const ValueGroup& g) {
        for (const auto& e : g) FUZZ_CHECK(pos < raw.size() && e.value == raw[pos++]);
    };
    same(image.header);
    for (const auto& node : *image.nodes) {
        FUZZ_CHECK(node.value.Count() == 6);
        same(node.value);
    }
    same(*image.trailer);
    return 0;
}
