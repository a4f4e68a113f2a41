#include "engine/assets/assets.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

TEST(Assets, AnAssetIsFreedExactlyWhenItsLastHandleGoes) {
    Assets<std::string> store;
    store.track_events(true);
    Handle<std::string> first = store.add("mesh");
    Handle<std::string> copy = first;
    first = {};
    store.free_unused();
    ASSERT_NE(store.get(copy), nullptr); // a copy still holds it
    EXPECT_EQ(*store.get(copy), "mesh");

    const AssetId<std::string> id = copy.id();
    copy = {};
    EXPECT_NE(store.get(id), nullptr); // freed at the end of the frame, not at once
    store.free_unused();
    EXPECT_EQ(store.get(id), nullptr);
    EXPECT_EQ(store.size(), 0u);

    const auto events = store.drain_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AssetEventKind::Added);
    EXPECT_EQ(events[1].kind, AssetEventKind::Removed);
    EXPECT_EQ(events[1].id, id);
}

TEST(Assets, AFreedSlotIsReusedUnderANewId) {
    Assets<int> store;
    AssetId<int> old_id;
    {
        Handle<int> h = store.add(1);
        old_id = h.id();
    }
    store.free_unused();
    Handle<int> fresh = store.add(2);
    EXPECT_EQ(fresh.id().index, old_id.index);
    EXPECT_NE(fresh.id(), old_id);
    EXPECT_EQ(store.get(old_id), nullptr);
    EXPECT_EQ(*store.get(fresh), 2);
}

TEST(Assets, UntrackedStoreRecordsNoEvents) {
    Assets<int> store;
    { Handle<int> h = store.add(1); }
    store.free_unused();
    EXPECT_TRUE(store.drain_events().empty());
}

TEST(Assets, HandleOutlivingItsStoreIsHarmless) {
    Handle<int> survivor;
    {
        Assets<int> store;
        survivor = store.add(3);
    }
    survivor = {};
    SUCCEED();
}

} // namespace
