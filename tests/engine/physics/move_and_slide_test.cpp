// Move-and-slide against walls, floors, doorways and other movers, with exact sizes.

#include "physics_fixture.hpp"

#include <cmath>
#include <vector>

namespace engine::test {
namespace {

// Units per second. Sixty steps of the fixture's frame make one second, so a free walk of 60
// frames covers 3 units.
constexpr float speed = 3.0f;

// Returns a unit vector in the floor plane. For example, -45 degrees gives about (-0.71, 0,
// -0.71), towards both walls of the crease.
glm::vec3 heading(float degrees) {
    const float radians = glm::radians(degrees);
    return {std::sin(radians), 0.0f, -std::cos(radians)}; // 0 degrees is -Z, 90 is +X
}

// ---------------------------------------------------------------------------------------------
// Walls: a long wall whose +Z face is at z = -2.9, and a second one whose +X face is at x = -2.9.

class WallTest : public PhysicsTest {
  protected:
    void SetUp() override {
        floor = add_floor();
        // The wall is 0.2 thick and centred at z = -3, so half its thickness puts the near face at
        // -3 + 0.1 = -2.9.
        add_box({40.0f, 3.0f, 0.2f}, {0.0f, 1.5f, -3.0f});
    }
    void add_side_wall() { add_box({0.2f, 3.0f, 40.0f}, {-3.0f, 1.5f, 0.0f}); }

    Entity floor;
    const glm::vec3 start{0.0f, capsule_standing_y, 0.0f};
    // Face plus capsule radius plus skin. The side wall's face has the same coordinate on X, so
    // the crease tests use this value for x as well.
    const float resting_z = -2.9f + 0.3f + skin;
};

TEST_F(WallTest, WalkingStraightIntoAWallStopsTheSkinWidthShortOfIt) {
    // Two seconds at 3 units per second would cover 6 units, while the wall is about 2.6 away, so
    // the capsule spends the later frames pressing against it.
    const glm::vec3 end = walk(capsule, start, heading(0.0f) * speed, frame, 120);
    EXPECT_NEAR(end.z, resting_z, 1e-3f);
    EXPECT_NEAR(end.x, 0.0f, 1e-4f);
    EXPECT_NEAR(end.y, capsule_standing_y, 1e-4f);

    // One more step from rest shows the returned velocity: its whole length points into the wall,
    // so nothing may be left.
    const SlideResult pressed = step(capsule, end, heading(0.0f) * speed, frame);
    EXPECT_NEAR(pressed.position.z, resting_z, 1e-3f);
    EXPECT_NEAR(glm::length(pressed.velocity), 0.0f, 1e-4f);
}

TEST_F(WallTest, WalkingIntoAWallAtASlantSlidesAlongItWithTheAlongWallPart) {
    for (const float degrees : {30.0f, 60.0f, -45.0f}) {
        SCOPED_TRACE(degrees);
        const glm::vec3 velocity = heading(degrees) * speed;
        // Even the slowest approach, 60 degrees, closes on the wall at 3 * cos 60 = 1.5 units per
        // second. In 2.5 seconds that is 3.75 units, enough to be in contact before the step that
        // is measured.
        const glm::vec3 pressed = walk(capsule, start, velocity, frame, 150);
        ASSERT_NEAR(pressed.z, resting_z, 1e-3f);

        const SlideResult slid = step(capsule, pressed, velocity, frame);
        // Only the part of the velocity into the wall is lost. At 30 degrees the x part is 3 * 0.5
        // = 1.5 units per second, and it must survive in full in both the position and the
        // velocity.
        EXPECT_NEAR(slid.position.x - pressed.x, velocity.x * frame, 1e-4f);
        EXPECT_NEAR(slid.position.z, resting_z, 1e-3f);
        EXPECT_NEAR(slid.velocity.x, velocity.x, 1e-3f);
        EXPECT_NEAR(slid.velocity.z, 0.0f, 1e-3f);
    }
}

TEST_F(WallTest, WalkingIntoTheCreaseOfTwoWallsStopsInIt) {
    add_side_wall();
    for (const float degrees : {-45.0f, -30.0f, -60.0f, -10.0f}) {
        SCOPED_TRACE(degrees);
        // Ten seconds leave time to slide along one wall into the corner. At -10 degrees the
        // sideways speed is only about 0.52, which still makes 5.2 units against a gap of about
        // 2.6.
        const glm::vec3 end = walk(capsule, start, heading(degrees) * speed, frame, 600);
        EXPECT_NEAR(end.x, resting_z, 1e-3f);
        EXPECT_NEAR(end.z, resting_z, 1e-3f);
        // In the corner each wall removes the part of the motion that the other lets through, so a
        // further step must neither creep nor keep any speed.
        const SlideResult stuck = step(capsule, end, heading(degrees) * speed, frame);
        EXPECT_NEAR(glm::length(stuck.position - end), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(stuck.velocity), 0.0f, 1e-4f);
    }
}

TEST_F(WallTest, AShapePressedIntoACreaseStopsDeadAndNeverProbesTheFloor) {
    // Square into one wall or along the crease of two, the turned velocity is float noise that
    // points anywhere, down into the floor too; following it would sweep for nothing.
    add_side_wall();
    // The half height places the shape on the floor and the radius gives its resting distance from
    // the wall.
    struct Case {
        const char* name;
        Collider shape;
        float half_height;
        float radius;
        float degrees;
    };
    const Case cases[] = {
        {"capsule into the crease", capsule, 0.85f, 0.3f, -45.0f},
        {"capsule square into the wall", capsule, 0.85f, 0.3f, 0.0f},
        {"cylinder into the crease", cylinder, 1.0f, 0.2f, -30.0f},
        {"cylinder square into the side wall", cylinder, 1.0f, 0.2f, -90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 velocity = heading(c.degrees) * speed;
        // Starts near the corner, so that 240 frames are ample for each shape to reach its wall or
        // crease.
        const glm::vec3 from{-2.0f, floor_top + c.half_height, -2.0f};
        const glm::vec3 pressed = walk(c.shape, from, velocity, frame, 240);
        const float rest = -2.9f + c.radius + skin;
        // At 0 degrees the shape meets only the wall across Z, so z is compared. The other
        // headings all press on the side wall, which stops x.
        ASSERT_NEAR(c.degrees == 0.0f ? pressed.z : pressed.x, rest, 1e-3f);

        std::vector<Entity> hits;
        // Called directly rather than through step, because the callback is needed to record each
        // surface hit. Returning true accepts the hit as an obstacle.
        const SlideResult result = world.move_and_slide(c.shape, pressed, identity, velocity, frame,
                                                        settings, {}, [&](const SlideHit& hit) {
                                                            hits.push_back(hit.entity);
                                                            return true;
                                                        });
        // Without at least one hit, the loop that looks for the floor would pass with nothing to
        // check.
        EXPECT_FALSE(hits.empty());
        for (const Entity hit : hits) {
            EXPECT_NE(hit, floor);
        }
        EXPECT_NEAR(result.position.y, pressed.y, 1e-6f);
        if (c.degrees == 0.0f || c.degrees == -90.0f) {
            EXPECT_NEAR(glm::length(result.velocity), 0.0f, 1e-6f);
        } else {
            // In a crease the velocity must be exactly zero, not just small, since any leftover
            // noise would be a direction to follow. Against a single wall a tiny remainder is
            // tolerated.
            EXPECT_EQ(result.velocity, glm::vec3(0.0f));
            EXPECT_NEAR(glm::length(result.position - pressed), 0.0f, 1e-6f);
        }
    }
}

TEST_F(WallTest, OneLongFrameSlidesAsFarAsManyShortOnes) {
    const glm::vec3 velocity = heading(30.0f) * speed;
    const glm::vec3 short_frames = walk(capsule, start, velocity, frame, 60);
    // One step of a full second covers the same time as the 60 short ones, so the sweep, the
    // contact and the slide along the wall all happen within a single call.
    const glm::vec3 one_frame = step(capsule, start, velocity, 1.0f).position;
    EXPECT_NEAR(one_frame.z, resting_z, 1e-3f);
    EXPECT_NEAR(one_frame.x, short_frames.x, 2e-3f);
}

TEST_F(WallTest, ExtraPlanesConstrainTheMotionLikeTouchedSurfaces) {
    // The normal points to -X, so motion towards +X is blocked although no collider stands there.
    // From (3, 0, -3) only the -Z part remains, which moves the capsule 3 / 60 = 0.05.
    settings.planes.assign(1, glm::vec3{-1.0f, 0.0f, 0.0f}); // as if a wall stood right of it
    const SlideResult result = step(capsule, start, glm::vec3{speed, 0.0f, -speed}, frame);
    EXPECT_NEAR(result.position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(result.position.z, -speed * frame, 1e-5f);
    EXPECT_NEAR(result.velocity.x, 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Pushing out of overlaps.

class PushOutTest : public PhysicsTest {};

TEST_F(PushOutTest, AShapeSunkIntoFloorTilesIsLiftedOntoThemAndNoHigher) {
    // Tiles of 9 x 0.1 x 9 like a level's floor; the shape starts 0.05 inside, on one tile, on the
    // seam of two and on the corner of four (where summing the contacts would overshoot).
    for (int i = -1; i <= 1; ++i) {
        // Three by three tiles around the origin. The middle one spans -4.5 to 4.5 on X and Z, so
        // the seams lie at 4.5 and -4.5, where the cases below stand.
        for (int j = -1; j <= 1; ++j) {
            add_box({9.0f, 0.1f, 9.0f}, {9.0f * static_cast<float>(i), 0.0f, 9.0f * j});
        }
    }
    struct Case {
        const char* name;
        glm::vec3 where;
        float dt;
    };
    // At x = 4.42 the seam is 0.08 away, less than either shape's radius, so the shape overlaps
    // two tiles while its centre is over one.
    const Case cases[] = {
        {"one tile", {1.0f, 0.0f, 1.0f}, frame},
        {"one tile, zero time step", {1.0f, 0.0f, 1.0f}, 0.0f},
        {"seam of two tiles", {4.5f, 0.0f, 1.0f}, frame},
        {"corner of four tiles", {4.5f, 0.0f, 4.5f}, 0.0f},
        // Closer to the next tile than the shape's radius: pushing sideways out of that tile
        // would be shorter for a shape that reached below the floor, but these rise 0.05.
        {"near the seam of two tiles", {4.42f, 0.0f, 1.0f}, frame},
        {"near the corner of four tiles", {-4.4f, 0.0f, 4.58f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 sunk{c.where.x, capsule_standing_y - 0.05f, c.where.z};
        // The velocity is zero, so any change of position comes from the push-out. That also makes
        // it possible to check that nothing is pushed sideways.
        const SlideResult result = step(capsule, sunk, glm::vec3{0.0f}, c.dt);
        EXPECT_NEAR(result.position.y, capsule_standing_y, settings.max_depenetration_error);
        EXPECT_NEAR(result.position.x, c.where.x, 1e-5f);
        EXPECT_NEAR(result.position.z, c.where.z, 1e-5f);
        const glm::vec3 cylinder_sunk{c.where.x, floor_top + 1.0f - 0.05f, c.where.z};
        const SlideResult lifted = step(cylinder, cylinder_sunk, glm::vec3{0.0f}, c.dt);
        EXPECT_NEAR(lifted.position.y, floor_top + 1.0f, settings.max_depenetration_error);
        EXPECT_NEAR(lifted.position.x, c.where.x, 1e-5f);
        EXPECT_NEAR(lifted.position.z, c.where.z, 1e-5f);
    }
}

TEST_F(PushOutTest, AShapeWalkingOffASunkStartIsLiftedAndMoves) {
    add_floor();
    const glm::vec3 sunk{0.0f, capsule_standing_y - 0.05f, 0.0f};
    // The push-out and the walk share one call: the capsule rises by 0.05 and still travels its
    // full 0.05 along -Z.
    const SlideResult result = step(capsule, sunk, heading(0.0f) * speed, frame);
    EXPECT_NEAR(result.position.y, capsule_standing_y, settings.max_depenetration_error);
    EXPECT_NEAR(result.position.z, -speed * frame, 1e-4f);
}

TEST_F(PushOutTest, WithNoOverlapAZeroTimeStepLeavesThePositionExactlyUnchanged) {
    add_floor();
    add_box({1.0f, 3.0f, 1.0f}, {0.0f, 1.5f, -1.0f});
    // Compared with exact equality below, so even a rounding step in the last digit would fail.
    // The velocity is not zero, but a time step of zero must turn it into no motion.
    const glm::vec3 positions[] = {
        {0.0f, capsule_standing_y + 0.05f, 0.0f},              // in the air
        {0.0f, capsule_standing_y, 0.3f},                      // standing, in front of the box
        {0.1234567f, capsule_standing_y, -0.5f + 0.3f + 0.01f} // standing a skin from the box
    };
    for (const glm::vec3& position : positions) {
        const SlideResult result = step(capsule, position, heading(0.0f) * speed, 0.0f);
        EXPECT_EQ(result.position.x, position.x);
        EXPECT_EQ(result.position.y, position.y);
        EXPECT_EQ(result.position.z, position.z);
    }
}

TEST_F(PushOutTest, AContactDeeperThanTheRejectionThresholdIsLeftAlone) {
    add_box({4.0f, 4.0f, 4.0f}, {0.0f, 0.0f, 0.0f}); // top face at y = 2
    // The capsule's half height is 0.85, so its bottom lies 0.6 below the top face here and 0.4
    // below it in the shallow case. The rejection threshold has to fall between the two.
    const glm::vec3 deep{0.0f, 2.0f + 0.85f - 0.6f, 0.0f};
    EXPECT_EQ(step(capsule, deep, glm::vec3{0.0f}, 0.0f).position, deep);
    const glm::vec3 shallow{0.0f, 2.0f + 0.85f - 0.4f, 0.0f};
    // Lifted to 2 + 0.85, touching the face: the push-out adds no skin width.
    EXPECT_NEAR(step(capsule, shallow, glm::vec3{0.0f}, 0.0f).position.y, 2.85f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// A wall with a 1.0-wide doorway, 0.2 thick on the plane z = -3, as a level builds it; the
// capsule walks straight at the doorway from z = 0.

class DoorwayTest : public PhysicsTest {
  protected:
    // The side pieces end at x = -0.5 and 0.5. The lintel reaches from 2.6 - 0.4 = 2.2 up to 3.0,
    // which leaves an opening 1.0 wide and 2.2 high.
    void SetUp() override {
        add_floor();
        add_box({4.0f, 3.0f, 0.2f}, {-2.5f, 1.5f, -3.0f});
        add_box({4.0f, 3.0f, 0.2f}, {2.5f, 1.5f, -3.0f});
        add_box({1.0f, 0.8f, 0.2f}, {0.0f, 2.6f, -3.0f}); // lintel over the doorway
    }
};

TEST_F(DoorwayTest, AnOpenDoorwayLetsTheShapeThroughAndABlockerStopsIt) {
    struct Case {
        const char* name;
        bool blocked;
        float dt;
        int frames;
    };
    // The long steps try for tunnelling: 10 seconds at speed 3 is a single move of 30 units, which
    // must still find a blocker 0.1 thick.
    const Case cases[] = {
        {"open, short frames", false, frame, 240}, {"open, a 1 s frame", false, 1.0f, 2},
        {"open, a 10 s frame", false, 10.0f, 1},   {"blocked, short frames", true, frame, 240},
        {"blocked, a 1 s frame", true, 1.0f, 2},   {"blocked, a 10 s frame", true, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity blocker;
        if (c.blocked) {
            // Fills the opening from y = 0 to 2.2, up to the lintel. It is thinner than the wall,
            // so its near face is at -3 + 0.05 = -2.95.
            blocker = add_box({1.0f, 2.2f, 0.1f}, {0.0f, 1.1f, -3.0f});
        }
        const glm::vec3 start{0.0f, capsule_standing_y, 0.0f};
        const glm::vec3 end = walk(capsule, start, heading(0.0f) * speed, c.dt, c.frames);
        if (c.blocked) {
            EXPECT_NEAR(end.z, -3.0f + 0.05f + 0.3f + skin, 1e-3f);
            // All cases share one world, so a blocker left behind would close the doorway for the
            // next one.
            world.remove(blocker);
        } else {
            EXPECT_NEAR(end.z, -speed * c.dt * static_cast<float>(c.frames), 1e-3f);
        }
        EXPECT_NEAR(end.x, 0.0f, 1e-4f);
    }
}

TEST_F(DoorwayTest, AShapeWiderThanTheDoorwayRestsOnBothItsEdges) {
    const Collider wide = Collider::capsule(0.6f, 0.5f);
    const glm::vec3 end =
        walk(wide, {0.0f, floor_top + 0.85f, 0.0f}, heading(0.0f) * speed, frame, 120);
    // The axis ends radius + skin from the edges at x = -0.5 and 0.5 of the face z = -2.9.
    const float reach = 0.6f + skin;
    // Each edge is 0.5 to the side of the axis, and 0.25 is that distance squared. By Pythagoras
    // the rest is the distance in front of the face; without the skin it would be sqrt(0.36 -
    // 0.25), about 0.33.
    EXPECT_NEAR(end.z, -2.9f + std::sqrt(reach * reach - 0.25f), 1e-3f);
    EXPECT_NEAR(end.x, 0.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Filters, other movers and the hit callback: the capsule walks -Z from the origin towards another
// capsule standing 2 units ahead.

class MoverTest : public PhysicsTest {
  protected:
    void SetUp() override {
        add_floor();
        self = add_kinematic(capsule, start);
        // Gets layer bit 0b10, so that a filter's mask can leave it out.
        other = add_kinematic(capsule, {0.0f, capsule_standing_y, -2.0f}, {0b10u});
    }
    const glm::vec3 start{0.0f, capsule_standing_y, 0.0f};
    Entity self;
    Entity other;
};

TEST_F(MoverTest, TheFilterDecidesWhichCollidersAreObstacles) {
    struct Case {
        const char* name;
        QueryFilter filter;
        bool stopped_by_other;
    };
    const Case cases[] = {
        {"excluding itself", QueryFilter::excluding(self), true},
        {"excluding both", QueryFilter::excluding(self).exclude(other), false},
        {"a mask without the other's layer",
         [&] {
             QueryFilter filter = QueryFilter::excluding(self);
             // The masks 0b01 and 0b10 share no bit, so the other capsule is ignored without being
             // named.
             filter.mask = 0b01u;
             return filter;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 end = walk(capsule, start, heading(0.0f) * speed, frame, 60, c.filter);
        // Two radii of 0.3 plus the skin separate the centres when the other capsule blocks.
        // Otherwise the 60 frames make one second and the walk ends at -3.
        EXPECT_NEAR(end.z, c.stopped_by_other ? -2.0f + 0.6f + skin : -speed, 1e-3f);
        EXPECT_NEAR(end.y, capsule_standing_y, 1e-4f);
    }
}

TEST_F(MoverTest, AHitTheCallbackRejectsIsPassedThroughAndAnAcceptedOneStops) {
    std::vector<SlideHit> seen;
    // Feeds each result back in as the next start, recording every hit along the way. With
    // accept_other false, only hits on the other capsule are turned down.
    const auto walk_with = [&](bool accept_other) {
        glm::vec3 position = start;
        for (int i = 0; i < 60; ++i) {
            position = world
                           .move_and_slide(capsule, position, identity, heading(0.0f) * speed,
                                           frame, settings, QueryFilter::excluding(self),
                                           [&](const SlideHit& hit) {
                                               seen.push_back(hit);
                                               return accept_other || hit.entity != other;
                                           })
                           .position;
        }
        return position;
    };
    world.flush();

    EXPECT_NEAR(walk_with(false).z, -speed, 1e-3f);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().entity, other);

    seen.clear();
    EXPECT_NEAR(walk_with(true).z, -2.0f + 0.6f + skin, 1e-3f);
    ASSERT_FALSE(seen.empty());
    const SlideHit& first = seen.front();
    EXPECT_EQ(first.entity, other);
    // The normal points from the obstacle back to the walker, and the point lies on the obstacle's
    // near side, one radius in front of its centre.
    EXPECT_NEAR(first.normal.z, 1.0f, 1e-3f);
    EXPECT_NEAR(first.point.z, -2.0f + 0.3f, 2e-3f);
    // The surfaces meet after 2 - 0.6 = 1.4 units, which is 28 steps of 0.05. The step that first
    // touches thus has its full length of 0.05 to go.
    EXPECT_NEAR(first.distance, speed * frame, 1e-5f); // the first frame to touch ends at it
}

TEST_F(MoverTest, ACylinderChasingACapsuleComesToRestWithTheirRadiiApart) {
    for (const float degrees : {90.0f, 135.0f, -60.0f}) {
        SCOPED_TRACE(degrees);
        // Starts 4 units behind the target on the given heading, so the first move is along that
        // heading.
        glm::vec3 chaser = start - heading(degrees) * 4.0f;
        chaser.y = floor_top + 1.0f;
        const Entity entity = add_kinematic(cylinder, chaser);
        // The direction is worked out anew each frame. At 2 units per second, 200 frames allow
        // about 6.7 units, well over the 3.5 between the surfaces at the start.
        for (int i = 0; i < 200; ++i) {
            const glm::vec3 offset{start.x - chaser.x, 0.0f, start.z - chaser.z};
            const glm::vec3 velocity = glm::normalize(offset) * 2.0f;
            chaser =
                step(cylinder, chaser, velocity, frame, QueryFilter::excluding(entity)).position;
            // The collider must follow the computed position, since move_and_slide only returns
            // it. The filter above keeps the chaser from colliding with its own entity.
            world.set_pose(entity, chaser, identity);
        }
        const float apart = glm::length(glm::vec2{chaser.x - start.x, chaser.z - start.z});
        // The radii 0.2 and 0.3 add up to 0.5. Less would mean an overlap; the upper limit allows
        // the skin and a small error.
        EXPECT_GE(apart, 0.5f);
        EXPECT_LE(apart, 0.5f + skin + 2e-3f);
        EXPECT_NEAR(chaser.y, floor_top + 1.0f, 1e-4f);
        // Keeps this cylinder from being an obstacle for the next heading.
        world.remove(entity);
    }
}

// ---------------------------------------------------------------------------------------------
// Exact sizes: a shape walked into a box 1 x 3 x 1 centred at the origin rests where the exact
// geometry says, against faces, vertical edges and the top, also of a box turned 45 degrees.

TEST_F(PhysicsTest, ShapesRestAgainstBoxFacesAndEdgesAtTheirExactSizes) {
    // About 0.707: the x and z share of a unit step along the diagonal, and also half the diagonal
    // of the 1 x 1 box, which the rest positions write as 2 * diagonal * 0.5.
    const float diagonal = std::sqrt(0.5f);
    const glm::quat turned = glm::angleAxis(glm::radians(45.0f), glm::vec3{0.0f, 1.0f, 0.0f});
    struct Case {
        const char* name;
        // A reference to one of the fixture's colliders, which outlive the table.
        const Collider& shape;
        bool box_turned;
        glm::vec3 direction; // unit; the shape starts 3 units back along it from its rest
        glm::vec3 rest;      // where the centre must end
    };
    const auto along_diagonal = [&](float distance) {
        return glm::vec3{distance * diagonal, 0.0f, distance * diagonal};
    };
    const glm::vec3 to_origin = -glm::normalize(glm::vec3{1.0f, 0.0f, 1.0f});
    // A rest position is the surface point plus radius and skin along the approach. The capsule on
    // the edge sits at the corner (0.5, 0.5) moved out by 0.3 + skin; with the box turned, the
    // corner faces +Z at about 0.707.
    const Case cases[] = {
        {"capsule, face", capsule, false, {0, 0, -1}, {0, 0, 0.5f + 0.3f + skin}},
        {"capsule, edge", capsule, false, to_origin,
         glm::vec3{0.5f, 0, 0.5f} + along_diagonal(0.3f + skin)},
        {"capsule, top", capsule, false, {0, -1, 0}, {0, 1.5f + 0.85f + skin, 0}},
        {"capsule, turned box edge",
         capsule,
         true,
         {0, 0, -1},
         {0, 0, 2 * diagonal * 0.5f + 0.3f + skin}},
        {"capsule, turned box face", capsule, true, to_origin, along_diagonal(0.5f + 0.3f + skin)},
        {"cylinder, face", cylinder, false, {-1, 0, 0}, {0.5f + 0.2f + skin, 0, 0}},
        {"cylinder, edge", cylinder, false, to_origin,
         glm::vec3{0.5f, 0, 0.5f} + along_diagonal(0.2f + skin)},
        {"cylinder, top", cylinder, false, {0, -1, 0}, {0, 1.5f + 1.0f + skin, 0}},
        {"cylinder, turned box edge",
         cylinder,
         true,
         {0, 0, -1},
         {0, 0, 2 * diagonal * 0.5f + 0.2f + skin}},
    };
    const Entity straight = add_box({1.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.box_turned) {
            world.set_pose(straight, {0.0f, 0.0f, 0.0f}, turned);
        }
        // A second of walking reaches the box; a few more frames press on it. Pressing on an
        // edge square on is a balance that float noise tips over in time, like a real one.
        const glm::vec3 end =
            walk(c.shape, c.rest - c.direction * 3.0f, c.direction * speed, frame, 66);
        EXPECT_NEAR(end.x, c.rest.x, 1e-3f);
        EXPECT_NEAR(end.y, c.rest.y, 1e-3f);
        EXPECT_NEAR(end.z, c.rest.z, 1e-3f);
        // Undoes the turn, because the next case reuses the same box and may expect it straight.
        world.set_pose(straight, {0.0f, 0.0f, 0.0f}, identity);
    }
}

} // namespace
} // namespace engine::test
