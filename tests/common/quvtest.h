#pragma once
// The shared test header: GoogleTest and GoogleMock with the helpers every suite may use.
//   failureOf, failsWith  what a call throws as a Failure (common/failure_of.h)
//   TempFolder            a temporary folder removed after the test (common/temp_folder.h)
//   TempInstallation      a temporary installation installed as the platform (common/temp_installation.h)
//   ScopedEnv             an environment variable set for one scope (common/scoped_env.h)
//   returnsPromptly       a call that must not hang, guarded by a deadline (common/promptly.h)
//   NoIcons               an icon loader that finds no icon (common/no_icons.h)
//   writeCompleteConfiguration  a configuration file a start reads without a report
//                         (common/complete_configuration.h)
//   FaultFile, eventually the misbehaving driver's fault line; waiting for another thread
//                         (common/fault_file.h)
//   ChildProcess          a program run as a child process, its output read, bounded waits
//                         (common/child_process.h)
//   LoopbackListener, candidateLoopbackPort  ports on 127.0.0.1 for a test's own servers
//                         (common/loopback.h)
//   TestClock             a clock that moves only when the test moves it (common/test_clock.h)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/complete_configuration.h"
#include "common/failure_of.h"
#include "common/loopback.h"
#include "common/fault_file.h"
#include "common/no_icons.h"
#include "common/scoped_env.h"
#include "common/temp_folder.h"
#include "common/temp_installation.h"
#include "common/promptly.h"
#include "common/test_clock.h"
