#include "engine/app/app.hpp"
#include "engine/app/core_plugin.hpp"
#include "engine/transform/transform.hpp"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Propagate, ChildWorldPoseComposesItsParents) {
    App app;
    app.add_plugins(CorePlugin{});
    World& w = app.world();
    const glm::quat quarter_turn = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    const Entity parent = w.spawn(Transform{{1, 2, 3}, quarter_turn});
    const Entity child = w.spawn(Transform{{0, 0, -1}});
    w.add_child(parent, child);
    app.update();

    expect_near(w.get<GlobalTransform>(child)->translation(), {2, 2, 3});
    expect_near(w.get<GlobalTransform>(child)->rotation() * glm::vec3(0, 0, -1), {1, 0, 0});

    // Moving the parent moves the child the next frame; the child's own transform is untouched.
    w.get<Transform>(parent)->translation = {5, 0, 0};
    w.storage<Transform>().mark_changed(w.storage<Transform>().slot(parent), w.advance_tick());
    app.update();
    expect_near(w.get<GlobalTransform>(child)->translation(), {6, 0, 0});
    expect_near(w.get<Transform>(child)->translation, {0, 0, -1});
}

TEST(Propagate, RotationIsReadBackWithScaleDividedOut) {
    const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    const GlobalTransform g = GlobalTransform::from(Transform{{0, 0, 0}, q, {2, 3, 4}});
    const glm::quat r = g.rotation();
    EXPECT_NEAR(std::abs(glm::dot(r, q)), 1.0f, 1e-5f);
    expect_near(g.scale(), {2, 3, 4});
}

} // namespace
