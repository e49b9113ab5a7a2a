#pragma once

#include "foundation/Str.h"
#include "foundation/TraceLog.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

// Points the trace log at a fresh file and starts a new "run".
class LogFixture : public ::testing::Test {
protected:
    LogFixture() {
        KELMO::setLogFile(logPath);
        KELMO::resetLogHeader();
    }
    ~LogFixture() override { KELMO::setLogFile(""); }

    KELMO::Str readLog() const {
        KELMO::Str text;
        text.readFile(logPath);
        return text;
    }

    testing_support::TempDir dir;
    std::string logPath = dir.file("trace.log");
};
