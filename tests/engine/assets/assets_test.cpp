/*
 * Follows assets held by counted handles through an Assets store. add() returns a Handle, copies
 * of it keep the asset alive, and after the last one goes the next free_unused() removes it. An
 * AssetId names an asset without holding it, so tests keep the id to look the asset up once the
 * handles are gone. The store tests call free_unused() themselves; the last test leaves that to
 * the App's frame.
 */
#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/assets/add_asset.hpp"
#include "engine/assets/assets.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(Assets, AnAssetIsFreedExactlyWhenItsLastHandleGoes) {
    Assets<std::string> store;
    // Must come before the first add(), since an untracked store records no events and Added would
    // be missing.
    store.track_events(true);
    Handle<std::string> first = store.add("mesh");
    Handle<std::string> copy = first;
    // Assigning an empty handle gives up this hold, leaving copy as the only one.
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
    // Two events exactly: the free_unused() that found the copy still holding the asset recorded
    // nothing.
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
    // The index is the same but the ids differ, so an id carries more than its index. That is why
    // the old id finds nothing instead of the new value 2.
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
        // The survivor is declared outside this block, so its asset still has a handle when the
        // store is destroyed.
        survivor = store.add(3);
    }
    survivor = {};
    SUCCEED();
}

TEST(Assets, CopiesMadeAndDroppedAfterTheStoreIsGoneAreHarmless) {
    // The handles' shared counts outlive the store until the last handle goes (the sanitizers
    // watch this one).
    std::vector<Handle<int>> survivors;
    {
        Assets<int> store;
        const Handle<int> kept = store.add(1);
        survivors.push_back(kept);
        survivors.push_back(store.add(2));
        { const Handle<int> dropped_in_time = store.add(3); }
        // Frees asset 3, whose only handle is gone, while 1 and 2 are still held; the store then
        // ends with live handles outside it.
        store.free_unused();
    }
    // With handles named by their values, the vector goes from 1, 2 to 1, 2, 1, and erasing the
    // front leaves 2, 1. The move takes the last 1 and clear() drops the rest, so moved ends as
    // the only handle left.
    survivors.push_back(survivors[0]);
    survivors.erase(survivors.begin());
    Handle<int> moved = std::move(survivors.back());
    survivors.clear();
    EXPECT_TRUE(moved.valid());
    moved = {};
    EXPECT_FALSE(moved.valid());
}

TEST(Assets, AMovedStoreKeepsCountingTheHandlesOfItsAssets) {
    Assets<int> first;
    Handle<int> h = first.add(7);
    Assets<int> store = std::move(first);
    // The handle came from first, yet copying and dropping it after the move must change the count
    // that the new store reads.
    Handle<int> copy = h;
    h = {};
    store.free_unused();
    ASSERT_NE(store.get(copy), nullptr); // the copy still holds it
    EXPECT_EQ(*store.get(copy), 7);
    const AssetId<int> id = copy.id();
    copy = {};
    store.free_unused();
    EXPECT_EQ(store.get(id), nullptr);
    EXPECT_EQ(store.size(), 0u);
}

// A component that holds its asset: when the component is destroyed, its handle goes too.
struct Model {
    Handle<std::string> mesh;
};

TEST(Assets, DespawningTheLastHolderFreesTheAssetAtTheEndOfThatFrame) {
    App app;
    app.add_plugins(CorePlugin{});
    add_asset<std::string>(app);
    World& w = app.world();
    auto& store = w.resource<Assets<std::string>>();
    const Handle<std::string> shared = store.add("wall");
    // The local handle h ends with this lambda, so "floor" is held only by the two Models, and the
    // id that is returned holds nothing. "wall" has a Model and the outer handle.
    const AssetId<std::string> level_only = [&] {
        const Handle<std::string> h = store.add("floor");
        w.spawn(Model{h});
        w.spawn(Model{h});
        w.spawn(Model{shared});
        return h.id();
    }();
    // A frame in which the holders stay alive must free nothing.
    app.update();
    ASSERT_NE(store.get(level_only), nullptr);

    // The level is torn down by a system; a later system of the same frame still finds the asset.
    bool seen_during_frame = false;
    app.add_systems(Stage::Update, chain(
                                       [](Commands commands, Query<Entity, With<Model>> q) {
                                           for (Entity e : q) {
                                               commands.despawn(e);
                                           }
                                       },
                                       [&](Res<Assets<std::string>> assets) {
                                           // The chain has applied the despawns by now, so no
                                           // handle to "floor" is left; the asset is still there
                                           // because freeing waits for the end of the frame.
                                           seen_during_frame = assets->get(level_only) != nullptr;
                                       }));
    app.update();
    EXPECT_TRUE(seen_during_frame);
    EXPECT_EQ(store.get(level_only), nullptr);
    EXPECT_NE(store.get(shared), nullptr); // still held outside the world
    // Only "wall" remains.
    EXPECT_EQ(store.size(), 1u);
}

} // namespace
