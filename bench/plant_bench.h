#pragma once
// What the files of the plant benchmark program share: its one broker and whether the run was
// asked to be short, and the registration of each file's benchmarks.
#include <string>

#include "common/broker.h"
#include "mqtt/mqttsettings.h"

namespace quv::bench {

// The broker every benchmark of the program shares; null when it did not start.
test::TestBroker* plantBroker();
// Settings of a client of that broker for cell, with a client id of its own.
mqtt::MqttSettings plantSettingsFor(const std::string& cell);
// A run with a shorter minimal time than Google Benchmark's default (as CI's) is a check that
// nothing broke: it takes few samples and short windows.
bool plantShortRun();

// The whole programs at 1,000 cells beside mosquitto_sub (plant_scale_bench.cpp).
void registerPlantScaleBenchmarks();
// The plant view's painting beside a plain painter of the same tiles (plantview_bench.cpp).
void registerPlantViewBenchmarks();

}  // namespace quv::bench
