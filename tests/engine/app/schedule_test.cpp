/*
 * Checks the order in which an App runs its systems, mostly by having systems append to the
 * fixture's Log and comparing it after the frames have run. Systems are registered first and
 * update() or run() then drives the frames, so an expected vector reads as a trace across frames.
 * The last two tests check how an AppExit event sent by a system ends run() or shows up in
 * exit_requested().
 */
#include "app_fixture.hpp"
#include "engine/app/app.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {
namespace {

struct Spawned {};

// The spawn is only queued here, so "spawn" is logged before the entity exists in the world; a
// query counts it once the queue has been applied.
void spawn_one(Commands commands, ResMut<Log> log) {
    commands.spawn(Spawned{});
    log->lines.push_back("spawn");
}
void count_spawned(Query<const Spawned> q, ResMut<Log> log) {
    log->lines.push_back("saw " + std::to_string(q.count()));
}

TEST_F(AppTest, ChainedSystemSeesTheCommandsOfTheOneBefore) {
    // The counts 1 and 2 show that queued commands are applied between the links of a chain.
    // Applied only at the end of the stage, both counts would be 0.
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
    // The flag is off by now, so this frame must add nothing; a lone "b" here would mean the
    // condition guarded only the first system.
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AppTest, StartupRunsOnceBeforeTheFirstPerFrameStage) {
    app.add_systems(Stage::Startup, spawn_one);
    app.add_systems(Stage::Update, count_spawned);
    app.update();
    app.update();
    // Nothing chains the two systems, so the first "saw 1" needs Startup's commands applied before
    // Update. A Startup that ran again would make the second count 2.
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
    // The table lists the stages in reverse, so a schedule that followed registration would log
    // them backwards.
    for (const auto& [stage, name] : stages) {
        app.add_systems(stage, [name](ResMut<Log> l) { l->lines.emplace_back(name); });
    }
    app.update();
    app.update();
    // Nine lines from the first frame and six from the second, because the three startup stages do
    // not run again.
    EXPECT_EQ(log(), (std::vector<std::string>{"Startup", "PostStartup", "PostStartupSync",
                                               "StateTransition", "StateTransitionSync", "Update",
                                               "PostUpdate", "PostUpdateSync", "Last",
                                               "StateTransition", "StateTransitionSync", "Update",
                                               "PostUpdate", "PostUpdateSync", "Last"}));
}

TEST_F(AppTest, EachRegistrationIsItsOwnInstance) {
    // The Local starts at 0 and is incremented before it is logged, so an instance logs 1 on its
    // first run.
    auto counter = [](Local<int> n, ResMut<Log> l) { l->lines.push_back(std::to_string(++*n)); };
    app.add_systems(Stage::Update, counter);
    app.add_systems(Stage::Update, counter);
    app.update();
    app.update();
    // One count shared by both registrations would log 1, 2, 3, 4.
    EXPECT_EQ(log(), (std::vector<std::string>{"1", "1", "2", "2"}));
}

TEST_F(AppTest, ExitRequestEndsTheDefaultRunner) {
    app.add_systems(Stage::Update, [](Local<int> frames, EventWriter<AppExit> exit) {
        // The count belongs to this system and persists between frames, so the exit goes out in
        // the third one. Last comes after Update and still logs in that frame, which gives three
        // lines.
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
        // Both requests fall in the same frame; success comes first, so the error with code 2 must
        // not replace it.
        exit.send(AppExit::success());
        exit.send(AppExit::error(2));
    });
    EXPECT_FALSE(app.exit_requested().has_value());
    app.update();
    ASSERT_TRUE(app.exit_requested().has_value());
    EXPECT_TRUE(app.exit_requested()->is_success());
}

} // namespace
} // namespace engine::test
