#pragma once
// An app with the engine's core and a log that systems write to, for the schedule and state tests.

#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine::test {

struct Log {
    std::vector<std::string> lines;
};
struct Flag {
    bool on = true;
};

class AppTest : public ::testing::Test {
  protected:
    AppTest() {
        app.add_plugins(CorePlugin{});
        app.insert_resource(Log{});
        app.insert_resource(Flag{});
    }
    std::vector<std::string>& log() { return app.world().resource<Log>().lines; }
    App app;
};

} // namespace engine::test
