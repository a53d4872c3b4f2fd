#pragma once
// The circuit model's records as JSON members, in the shape every tool prints them (the script's
// model line, quvdiag-cli poll and eval).
#include <cstdint>

#include "diagnosis/quvglobal.h"
#include "diagnosis/diagdata.h"
#include "support/json.h"

namespace quv::script {

// The error protocol, as the member "ErrProt" of the open object.
inline void writeErrProt(JsonWriter& w)
{
    w.key("ErrProt").beginArray();
    for (const uint8_t b : QuvGlobal().ErrProt) w.value(b);
    w.endArray();
}

// The six fields of a node record, as members of the open object.
inline void writeRecordFields(JsonWriter& w, const DiagData& d)
{
    w.key("NodeNo").value(d.NodeNo);
    w.key("InDataA1").value(d.InDataA1);
    w.key("InDataA2").value(d.InDataA2);
    w.key("InDataB1").value(d.InDataB1);
    w.key("InDataB2").value(d.InDataB2);
    w.key("ModType").value(d.ModType);
}

}  // namespace quv::script
