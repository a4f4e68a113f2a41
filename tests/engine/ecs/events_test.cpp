#include "engine/app/app.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Ping {
    int n = 0;
};

std::vector<int> drain(const Events<Ping>& events, std::uint64_t& cursor) {
    std::vector<int> seen;
    events.read(cursor, [&](const Ping& p) { seen.push_back(p.n); });
    return seen;
}

TEST(Events, EveryReaderSeesEachEventOnceInOrder) {
    Events<Ping> events;
    std::uint64_t a = 0, b = 0;
    events.send({1});
    events.send({2});
    EXPECT_EQ(drain(events, a), (std::vector<int>{1, 2}));
    events.send({3});
    EXPECT_EQ(drain(events, a), (std::vector<int>{3}));
    EXPECT_EQ(drain(events, b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drain(events, b), std::vector<int>{});
}

TEST(Events, EventsLiveForTheFrameSentAndTheNext) {
    Events<Ping> events;
    std::uint64_t every_frame = 0, every_other = 0;
    events.send({1});
    EXPECT_EQ(drain(events, every_frame), std::vector<int>{1});
    events.update();
    events.send({2});
    events.update(); // a reader that skipped a frame still finds the event sent before it
    EXPECT_EQ(drain(events, every_other), (std::vector<int>{2}));
    EXPECT_EQ(drain(events, every_frame), std::vector<int>{2});
    events.update();
    events.update();
    EXPECT_TRUE(events.empty());
}

TEST(Events, ReadersInSystemsKeepTheirOwnCursors) {
    App app;
    app.add_event<Ping>();
    std::vector<int> first, second;
    app.add_systems(Stage::Update, [&first](EventReader<Ping> r) {
        r.read([&](const Ping& p) { first.push_back(p.n); });
    });
    app.add_systems(Stage::Update, [&second](EventReader<Ping> r) {
        r.read([&](const Ping& p) { second.push_back(p.n); });
    });
    app.world().resource<Events<Ping>>().send({1});
    app.update();
    app.world().resource<Events<Ping>>().send({2});
    app.update();
    app.update();
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_EQ(second, (std::vector<int>{1, 2}));
}

// A writer in any stage of the frame, a reader in the per-frame stage: the reader gets every event
// exactly once, whether it was sent before or after the reader ran in its frame.
struct WriterStage {
    const char* name;
    Stage stage;
    friend void PrintTo(const WriterStage& w, std::ostream* os) { *os << w.name; }
};

class EveryFrameReader : public ::testing::TestWithParam<WriterStage> {};

TEST_P(EveryFrameReader, MissesNoEventFromAWriterInAnyStage) {
    App app;
    app.add_event<Ping>();
    std::vector<int> seen;
    app.add_systems(Stage::Update, [&seen](EventReader<Ping> r) {
        r.read([&](const Ping& p) { seen.push_back(p.n); });
    });
    app.add_systems(GetParam().stage, [](Local<int> n, EventWriter<Ping> w) { w.send({++*n}); });
    for (int frame = 0; frame < 5; ++frame) {
        app.update();
    }
    // An event sent after the reader ran is read in the next frame, so the fifth is still due.
    const std::vector<int> expected = GetParam().stage == Stage::StateTransition
                                          ? std::vector<int>{1, 2, 3, 4, 5}
                                          : std::vector<int>{1, 2, 3, 4};
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Stages, EveryFrameReader,
                         ::testing::Values(WriterStage{"WriterBeforeTheReader",
                                                       Stage::StateTransition},
                                           WriterStage{"WriterAfterTheReader", Stage::Update},
                                           WriterStage{"WriterInPostUpdate", Stage::PostUpdate},
                                           WriterStage{"WriterInLast", Stage::Last}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
