#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/input/keyboard.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

struct Log {
    std::vector<std::string> lines;
};
struct Flag {
    bool on = true;
};
struct Spawned {};

enum class Mode : std::uint8_t { A, B, C };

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

void spawn_one(Commands commands, ResMut<Log> log) {
    commands.spawn(Spawned{});
    log->lines.push_back("spawn");
}
void count_spawned(Query<const Spawned> q, ResMut<Log> log) {
    log->lines.push_back("saw " + std::to_string(q.count()));
}

TEST_F(AppTest, ChainedSystemSeesTheCommandsOfTheOneBefore) {
    app.add_systems(Stage::Update, chain(spawn_one, count_spawned, spawn_one, count_spawned));
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"spawn", "saw 1", "spawn", "saw 2"}));
}

TEST_F(AppTest, OneConditionRunsTheWholeChainOrNoneOfIt) {
    // The first system turns the flag off; the condition is tested once, so the second still runs.
    app.add_systems(Stage::Update, chain(
                                       [](ResMut<Flag> f, ResMut<Log> l) {
                                           f->on = false;
                                           l->lines.push_back("a");
                                       },
                                       [](ResMut<Log> l) { l->lines.push_back("b"); })
                                       .run_if([](Res<Flag> f) { return f->on; }));
    app.update();
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AppTest, StartupRunsOnceBeforeTheFirstPerFrameStage) {
    app.add_systems(Stage::Startup, spawn_one);
    app.add_systems(Stage::Update, count_spawned);
    app.update();
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"spawn", "saw 1", "saw 1"}));
}

TEST_F(AppTest, StagesRunInTheirDeclaredOrderWhateverOrderTheyAreFilledIn) {
    // Plugins fill stages in the order they are added; the frame's order must not follow it (the
    // physics sync comes after transform propagation even when its plugin is added first).
    const std::pair<Stage, const char*> stages[] = {
        {Stage::Last, "Last"},
        {Stage::PostUpdateSync, "PostUpdateSync"},
        {Stage::PostUpdate, "PostUpdate"},
        {Stage::Update, "Update"},
        {Stage::StateTransitionSync, "StateTransitionSync"},
        {Stage::StateTransition, "StateTransition"},
        {Stage::PostStartupSync, "PostStartupSync"},
        {Stage::PostStartup, "PostStartup"},
        {Stage::Startup, "Startup"},
    };
    for (const auto& [stage, name] : stages) {
        app.add_systems(stage, [name](ResMut<Log> l) { l->lines.emplace_back(name); });
    }
    app.update();
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"Startup", "PostStartup", "PostStartupSync",
                                               "StateTransition", "StateTransitionSync", "Update",
                                               "PostUpdate", "PostUpdateSync", "Last",
                                               "StateTransition", "StateTransitionSync", "Update",
                                               "PostUpdate", "PostUpdateSync", "Last"}));
}

TEST_F(AppTest, EachRegistrationIsItsOwnInstance) {
    auto counter = [](Local<int> n, ResMut<Log> l) { l->lines.push_back(std::to_string(++*n)); };
    app.add_systems(Stage::Update, counter);
    app.add_systems(Stage::Update, counter);
    app.update();
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"1", "1", "2", "2"}));
}

TEST_F(AppTest, ExitRequestEndsTheDefaultRunner) {
    app.add_systems(Stage::Update, [](Local<int> frames, EventWriter<AppExit> exit) {
        if (++*frames == 3) {
            exit.send(AppExit::error(4));
        }
    });
    app.add_systems(Stage::Last, [](ResMut<Log> l) { l->lines.push_back("frame"); });
    const AppExit outcome = app.run();
    EXPECT_EQ(outcome.code, 4);
    EXPECT_FALSE(outcome.is_success());
    EXPECT_EQ(log().size(), 3u); // the frame that asked ends, and no other starts
}

TEST_F(AppTest, UpdateRecordsTheFirstExitRequestOfAFrame) {
    app.add_systems(Stage::Update, [](EventWriter<AppExit> exit) {
        exit.send(AppExit::success());
        exit.send(AppExit::error(2));
    });
    EXPECT_FALSE(app.exit_requested().has_value());
    app.update();
    ASSERT_TRUE(app.exit_requested().has_value());
    EXPECT_TRUE(app.exit_requested()->is_success());
}

// --- States
// -----------------------------------------------------------------------------------------

class StateTest : public AppTest {
  protected:
    StateTest() {
        app.init_state<Mode>();
        auto note = [](std::string text) {
            return [text](ResMut<Log> l) { l->lines.push_back(text); };
        };
        app.add_systems(OnExit(Mode::A), note("exit A"));
        app.add_systems(OnEnter(Mode::B), note("enter B"));
        app.add_systems(OnExit(Mode::B), note("exit B"));
        app.add_systems(OnEnter(Mode::C), note("enter C"));
        app.add_systems(Stage::Update, SystemGroup(note("update A")).run_if(in_state(Mode::A)));
        app.add_systems(Stage::Update, SystemGroup(note("update B")).run_if(in_state(Mode::B)));
    }
    void request(Mode m) { app.world().resource<NextState<Mode>>().set(m); }
};

TEST_F(StateTest, ARequestTakesEffectBeforeTheNextFramesPerFrameStage) {
    app.update();
    request(Mode::B);
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter B", "update B"}));
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
}

TEST_F(StateTest, ANewRequestReplacesOneStillPending) {
    app.update();
    request(Mode::B);
    request(Mode::C);
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter C"}));
}

TEST_F(StateTest, ARequestMadeOnEnteringWaitsForTheNextFrame) {
    // One change per frame: B's enter system asks for C, which comes a frame later.
    app.add_systems(OnEnter(Mode::B), [](ResMut<NextState<Mode>> next) { next->set(Mode::C); });
    app.update();
    request(Mode::B);
    app.update();
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
    app.update();
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::C);
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter B", "update B",
                                               "exit B", "enter C"}));
}

TEST_F(StateTest, SlotGroupsRunInTheOrderRegistered) {
    app.add_systems(OnExit(Mode::A), [](ResMut<Log> l) { l->lines.push_back("exit A again"); });
    app.update();
    request(Mode::B);
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "exit A again", "enter B",
                                               "update B"}));
}

TEST_F(StateTest, RequestMadeByASystemIsCarriedOutNextFrame) {
    app.add_systems(Stage::Update, [](ResMut<NextState<Mode>> next, Res<State<Mode>> s) {
        if (s->get() == Mode::A) {
            next->set(Mode::B);
        }
    });
    app.update();
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::A);
    app.update();
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter B", "update B"}));
}

TEST_F(StateTest, AKeyPressedInTheFrameThatLeavesAStateIsNotSeenInTheNext) {
    // R leads from A to B; a system of B reacting to R must not see the same press.
    app.add_systems(Stage::Update,
                    SystemGroup([](Res<Keyboard> keys, ResMut<NextState<Mode>> next) {
                        if (keys->just_pressed(KeyCode::R)) {
                            next->set(Mode::B);
                        }
                    }).run_if(in_state(Mode::A)));
    app.add_systems(Stage::Update, SystemGroup([](Res<Keyboard> keys, ResMut<Log> l) {
                                       if (keys->just_pressed(KeyCode::R)) {
                                           l->lines.push_back("R in B");
                                       }
                                   }).run_if(in_state(Mode::B)));
    app.world().resource<Keyboard>().press(KeyCode::R);
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
    EXPECT_EQ(std::count(log().begin(), log().end(), "R in B"), 0);
    EXPECT_TRUE(app.world().resource<Keyboard>().pressed(KeyCode::R));
}

} // namespace
