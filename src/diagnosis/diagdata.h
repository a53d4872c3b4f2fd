#pragma once
// The node records: what one node of the safety circuit reports, as the model keeps it.
#include <cstdint>

namespace quv {

// Input bytes of one node. NodeNo is 1-based once the model has read it (the driver counts
// from 0) and 0 in the record of a node that timed out.
struct DiagData {
    uint8_t NodeNo = 0;
    uint8_t InDataA1 = 0;  // channel A, first byte
    uint8_t InDataA2 = 0;  // channel A, second byte
    uint8_t InDataB1 = 0;  // channel B, first byte
    uint8_t InDataB2 = 0;  // channel B, second byte
    uint8_t ModType = 0;   // low four bits: node-type code; higher bits are tested by the evaluation

    bool operator==(const DiagData&) const = default;
};

// Carried in every node record for callers; the library neither fills nor reads it.
struct InfoData {
    uint8_t NodeNo = 0;
    uint8_t DataA1 = 0;
    uint8_t DataA2 = 0;
    uint8_t DataB1 = 0;
    uint8_t DataB2 = 0;
};

struct QuvNode {
    DiagData lDiagData;
    InfoData lInfoData;
};

}  // namespace quv
