/*
 * Traces a small state machine through the App. A test or a system asks for a mode through
 * NextState, and the next frame carries it out: exit systems of the old mode, enter systems of the
 * new one, then the Update systems gated on the current mode. The fixture registers logging
 * systems for these steps, so a test only adds requests or systems of its own and compares the
 * Log. Each test runs one update() before a change is carried out, so that Mode::A has been
 * entered first.
 */
#include "app_fixture.hpp"
#include "engine/app/state.hpp"
#include "engine/input/keyboard.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// A has the value zero, which is what Mode{} gives; the tests rely on it being the initial mode.
enum class Mode : std::uint8_t { A, B, C };

class StateTest : public AppTest {
  protected:
    // Entering A and updating in C have no logging system, so neither leaves a line in the traces
    // below.
    StateTest() {
        app.init_state<Mode>();
        auto note = [](std::string text) {
            // The text is captured by value because the systems run long after this constructor
            // has returned.
            return [text](ResMut<Log> l) { l->lines.push_back(text); };
        };
        app.add_systems(OnExit(Mode::A), note("exit A"));
        app.add_systems(OnEnter(Mode::B), note("enter B"));
        app.add_systems(OnExit(Mode::B), note("exit B"));
        app.add_systems(OnEnter(Mode::C), note("enter C"));
        // A single system is wrapped in a SystemGroup so that run_if can be attached to it.
        app.add_systems(Stage::Update, SystemGroup(note("update A")).run_if(in_state(Mode::A)));
        app.add_systems(Stage::Update, SystemGroup(note("update B")).run_if(in_state(Mode::B)));
    }
    // Only records the wish: State<Mode> keeps its value until a later update() carries the change
    // out.
    void request(Mode m) { app.world().resource<NextState<Mode>>().set(m); }
};

TEST_F(StateTest, ARequestTakesEffectBeforeTheNextFramesPerFrameStage) {
    app.update();
    request(Mode::B);
    app.update();
    // The second frame changes state before its Update stage, so it logs "update B" and no second
    // "update A".
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter B", "update B"}));
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
}

TEST_F(StateTest, StateChangedHoldsOnlyInFramesThatEnteredAState) {
    app.add_systems(Stage::StateTransition, SystemGroup([](ResMut<Log> l) {
                                                l->lines.emplace_back("changed");
                                            }).run_if(state_changed));
    app.update(); // the initial state is entered
    app.update();
    request(Mode::B);
    app.update();
    app.update();
    // By frame: "changed" and "update A"; "update A"; the four lines from "exit A" to "update B";
    // "update B". In the third, "changed" follows "enter B", so a system in this stage runs after
    // the enter systems.
    EXPECT_EQ(log(), (std::vector<std::string>{"changed", "update A", "update A", "exit A",
                                               "enter B", "changed", "update B", "update B"}));
}

TEST_F(StateTest, ANewRequestReplacesOneStillPending) {
    app.update();
    request(Mode::B);
    request(Mode::C);
    app.update();
    // B is skipped altogether, with neither its enter nor its exit system run. The trace stops at
    // "enter C" because C has no update system.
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
    // The second frame still runs B's update while the request for C is pending; the third leaves
    // B before Update, so "update B" appears once.
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "enter B", "update B",
                                               "exit B", "enter C"}));
}

TEST_F(StateTest, SlotGroupsRunInTheOrderRegistered) {
    // The fixture already filled this slot, so this is a second group for it. Both groups must
    // finish before B's enter system runs.
    app.add_systems(OnExit(Mode::A), [](ResMut<Log> l) { l->lines.push_back("exit A again"); });
    app.update();
    request(Mode::B);
    app.update();
    EXPECT_EQ(log(), (std::vector<std::string>{"update A", "exit A", "exit A again", "enter B",
                                               "update B"}));
}

TEST_F(StateTest, RequestMadeByASystemIsCarriedOutNextFrame) {
    app.add_systems(Stage::Update, [](ResMut<NextState<Mode>> next, Res<State<Mode>> s) {
        // Without this test the system would ask for B again in frames that are already in B.
        if (s->get() == Mode::A) {
            next->set(Mode::B);
        }
    });
    app.update();
    // The request was made in Update, after this frame's transition stage, so the state is still
    // A.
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
    // The key goes down before the first frame and is never released. The first frame must see it
    // as just pressed and ask for B; the second runs in B, where that same press must no longer
    // count as new.
    app.world().resource<Keyboard>().press(KeyCode::R);
    app.update();
    app.update();
    // Reaching B proves that the press was seen in the first frame, so the zero count below is not
    // due to a key nobody noticed.
    EXPECT_EQ(app.world().resource<State<Mode>>().get(), Mode::B);
    EXPECT_EQ(std::count(log().begin(), log().end(), "R in B"), 0);
    // Still held: only the just-pressed mark has gone, not the key itself.
    EXPECT_TRUE(app.world().resource<Keyboard>().pressed(KeyCode::R));
}

} // namespace
} // namespace engine::test
