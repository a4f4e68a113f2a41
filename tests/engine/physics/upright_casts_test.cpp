// The closed-form casts against Bullet's narrow phase (the path every pair took before): for each
// pair they cover, thousands of seeded random sweeps and contacts must agree: hit or miss the
// same, the distance travelled to the touch and the normal within 1e-4.
//
// Bullet's own tolerance aside. Its conservative advancement stops once the shapes are within
// 0.001 of each other, so it may report a touch up to 0.001 early (more, along the motion, on a
// slanting approach), a start within 0.001 of a surface as a touch at fraction 0, and a motion
// that passes within 0.001 of a surface as a hit. Where the two disagree by more than 1e-4, the
// case still agrees when Bullet's answer is exactly true of the pose at which Bullet stopped: the
// exact gap there is within that 0.001, and Bullet's normal is the exact normal there within 2e-3
// (it takes its normal from two float points under 0.001 apart, whose rounding alone turns it by
// about 1e-3 on a flat face). Such cases are counted and printed, and stay a minority: most on the
// curved pairs, where Bullet's advancement slows as it nears the surface. Grazing touches (the
// motion square to the normal within 1e-3, where a touch time means nothing and the slide ignores
// them) and starts inside by more than 0.001 (the slide pushes out to within 1e-4 before it sweeps;
// the contacts that push out are compared on their own) are left out of the sweeps.

#include "engine/physics/narrow_phase.hpp"
#include "engine/physics/upright_casts.hpp"
#include "slide_cases.hpp"

#include <cstdio>
#include <string>

namespace engine::test {
namespace {

using detail::upright_contact;
using detail::upright_shape;
using detail::upright_sweep;

constexpr float agreement = 1e-4f;
constexpr float bullet_stop = 1e-3f;
constexpr float bullet_stop_normal = 2e-3f;

struct Pair {
    const char* name;
    Collider mover;
    bool box_obstacle; // else the obstacle is an upright shape of its own
    Collider obstacle;
};

struct Tally {
    int cases = 0, hits = 0, agreed = 0, within_bullet_stop = 0, grazing = 0, deep = 0;
    std::vector<std::string> failures;
};

glm::vec3 random_direction(CaseRandom& random) {
    for (;;) {
        const glm::vec3 v{random.uniform(-1.0f, 1.0f), random.uniform(-1.0f, 1.0f),
                          random.uniform(-1.0f, 1.0f)};
        const float length = glm::length(v);
        if (length > 0.1f && length <= 1.0f) {
            return v / length;
        }
    }
}

bool normals_agree(glm::vec3 a, glm::vec3 b, float tolerance = agreement) {
    return glm::length(a - b) <= tolerance;
}

class UprightCastTest : public ::testing::Test {
  protected:
    /// A random pose of `pair` about an obstacle at the origin, sized like the game's colliders.
    void draw(CaseRandom& random, const Pair& pair) {
        obstacle = pair.obstacle;
        if (pair.box_obstacle) {
            obstacle = Collider::box({random.uniform(0.1f, 4.0f), random.uniform(0.1f, 3.0f),
                                      random.uniform(0.1f, 4.0f)});
        }
        obstacle_at = {random.uniform(-0.5f, 0.5f), random.uniform(-0.5f, 0.5f),
                       random.uniform(-0.5f, 0.5f)};
        // A box may be turned by a quarter turn, as a wall along the other axis could be.
        obstacle_rotation = random.uniform(0.0f, 1.0f) < 0.2f
                                ? glm::angleAxis(glm::radians(90.0f), glm::vec3{0, 1, 0})
                                : identity;
        // The mover turned about its axis, as the player is.
        rotation = glm::angleAxis(random.uniform(0.0f, 6.2831853f), glm::vec3{0, 1, 0});
        const float reach = 3.5f;
        start = obstacle_at + glm::vec3{random.uniform(-reach, reach), random.uniform(-2.5f, 2.5f),
                                        random.uniform(-reach, reach)};
        glm::vec3 direction;
        if (random.uniform(0.0f, 1.0f) < 0.6f) {
            // Aimed at a point near the obstacle, mostly along the ground as movers walk.
            const glm::vec3 spread =
                (pair.box_obstacle
                     ? obstacle.half_extents
                     : glm::vec3{obstacle.radius, obstacle.half_height, obstacle.radius}) +
                0.4f;
            const glm::vec3 target = obstacle_at + glm::vec3{random.uniform(-spread.x, spread.x),
                                                             random.uniform(-spread.y, spread.y),
                                                             random.uniform(-spread.z, spread.z)};
            direction = glm::normalize(target - start);
            if (random.uniform(0.0f, 1.0f) < 0.5f) {
                direction.y = 0.0f;
                direction =
                    glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3{1, 0, 0};
            }
        } else {
            direction = random_direction(random);
        }
        motion = direction * random.uniform(0.01f, 6.0f);
    }

    [[nodiscard]] detail::UprightShape upright_mover(const Collider& mover, glm::vec3 at) const {
        return *upright_shape(mover, at, rotation);
    }
    [[nodiscard]] detail::UprightShape upright_obstacle() const {
        return *upright_shape(obstacle, obstacle_at, obstacle_rotation);
    }

    /// One sweep of the pair, both ways.
    void compare_sweep(const Pair& pair, int index, Tally& tally) {
        const detail::UprightShape closed_mover = upright_mover(pair.mover, start);
        const detail::UprightShape closed_obstacle = upright_obstacle();
        ASSERT_TRUE(detail::upright_pair_covered(closed_mover, closed_obstacle));
        const detail::Contact at_start = upright_contact(closed_mover, closed_obstacle);
        if (at_start.distance < -bullet_stop) {
            ++tally.deep;
            return;
        }
        const auto closed = upright_sweep(closed_mover, motion, closed_obstacle);

        const detail::BulletShape bullet_mover(pair.mover);
        const detail::BulletShape bullet_obstacle(obstacle);
        const auto bullet =
            narrow.sweep(bullet_mover, detail::to_bullet(start, rotation),
                         detail::to_bullet(start + motion, rotation), bullet_obstacle,
                         detail::to_bullet(obstacle_at, obstacle_rotation));

        const float length = glm::length(motion);
        const glm::vec3 direction = motion / length;
        const auto grazes = [&](const std::optional<detail::SweepHit>& hit) {
            return hit && std::abs(glm::dot(hit->normal, direction)) < 1e-3f;
        };
        if (grazes(closed) || grazes(bullet)) {
            ++tally.grazing;
            return;
        }
        ++tally.cases;
        tally.hits += closed ? 1 : 0;
        if (!closed && !bullet) {
            ++tally.agreed;
            return;
        }
        if (closed && bullet &&
            std::abs(closed->fraction - bullet->fraction) * length <= agreement &&
            normals_agree(closed->normal, bullet->normal)) {
            ++tally.agreed;
            return;
        }
        // Bullet stopped short, or caught a near miss: exact where it stopped?
        if (bullet) {
            const glm::vec3 stopped = start + motion * bullet->fraction;
            const detail::Contact there =
                upright_contact(upright_mover(pair.mover, stopped), closed_obstacle);
            const bool before_exact = !closed || bullet->fraction <= closed->fraction + 1e-6f;
            if (before_exact && there.distance <= bullet_stop + 1e-5f &&
                normals_agree(there.normal, bullet->normal, bullet_stop_normal)) {
                ++tally.within_bullet_stop;
                return;
            }
        } else if (closed && closed->fraction * length <= bullet_stop) {
            // A start within Bullet's stop of the surface: it may call that moving away.
            ++tally.within_bullet_stop;
            return;
        }
        char text[512];
        std::snprintf(
            text, sizeof text,
            "%s case %d: start (%.6f %.6f %.6f) motion (%.6f %.6f %.6f) obstacle at (%.3f %.3f "
            "%.3f) half (%.3f %.3f %.3f); closed %s %.6f n (%.5f %.5f %.5f); bullet %s %.6f n "
            "(%.5f %.5f %.5f); start distance %.6f",
            pair.name, index, start.x, start.y, start.z, motion.x, motion.y, motion.z,
            obstacle_at.x, obstacle_at.y, obstacle_at.z, obstacle.half_extents.x,
            obstacle.half_extents.y, obstacle.half_extents.z, closed ? "hit" : "miss",
            closed ? closed->fraction : 1.0f, closed ? closed->normal.x : 0.0f,
            closed ? closed->normal.y : 0.0f, closed ? closed->normal.z : 0.0f,
            bullet ? "hit" : "miss", bullet ? bullet->fraction : 1.0f,
            bullet ? bullet->normal.x : 0.0f, bullet ? bullet->normal.y : 0.0f,
            bullet ? bullet->normal.z : 0.0f, at_start.distance);
        tally.failures.emplace_back(text);
    }

    detail::NarrowPhase narrow;
    Collider obstacle;
    glm::vec3 obstacle_at{0.0f};
    glm::quat obstacle_rotation = identity;
    glm::quat rotation = identity;
    glm::vec3 start{0.0f};
    glm::vec3 motion{0.0f};
};

const Pair covered_pairs[] = {
    {"cylinder against box", cylinder, true, {}},
    {"capsule against box", capsule, true, {}},
    {"cylinder against cylinder", cylinder, false, cylinder},
    {"capsule against capsule", capsule, false, capsule},
};

TEST_F(UprightCastTest, SweepsAgreeWithBulletsOnThousandsOfRandomCasts) {
    for (const Pair& pair : covered_pairs) {
        SCOPED_TRACE(pair.name);
        CaseRandom random(7001u);
        Tally tally;
        for (int i = 0; i < 4000; ++i) {
            draw(random, pair);
            compare_sweep(pair, i, tally);
        }
        std::printf("%-26s %d compared (%d hits): %d agree within 1e-4, %d within Bullet's stop; "
                    "%d grazing and %d starts inside left out\n",
                    pair.name, tally.cases, tally.hits, tally.agreed, tally.within_bullet_stop,
                    tally.grazing, tally.deep);
        for (std::size_t f = 0; f < std::min<std::size_t>(tally.failures.size(), 10); ++f) {
            ADD_FAILURE() << tally.failures[f];
        }
        EXPECT_EQ(tally.failures.size(), 0u);
        EXPECT_GT(tally.hits, tally.cases / 6);
        EXPECT_LT(tally.within_bullet_stop, tally.cases / 5);
    }
}

// Contacts near and in overlap, as pushing out meets them: the distance within 1e-4 and, for an
// overlap, the push out of it (normal times depth) within 1e-4. Bullet's normals of shapes apart
// are not compared: on a flat face and on a cylinder's rim its GJK leaves them off by up to 3e-3,
// and pushing out never uses a contact of shapes apart.
TEST_F(UprightCastTest, ContactsAgreeWithBulletsNearAndInOverlap) {
    for (const Pair& pair : covered_pairs) {
        SCOPED_TRACE(pair.name);
        CaseRandom random(9001u);
        int compared = 0;
        int overlapping = 0;
        std::vector<std::string> failures;
        while (compared < 3000) {
            draw(random, pair);
            // Slide the start along the motion to where the pair is about to touch or overlap.
            const detail::UprightShape closed_obstacle = upright_obstacle();
            const auto touch =
                upright_sweep(upright_mover(pair.mover, start), motion, closed_obstacle);
            if (!touch) {
                continue;
            }
            start +=
                motion * touch->fraction + glm::normalize(motion) * random.uniform(-0.05f, 0.05f);
            const detail::Contact closed =
                upright_contact(upright_mover(pair.mover, start), closed_obstacle);
            if (closed.distance > 0.05f || closed.distance < -0.05f) {
                continue;
            }
            ++compared;
            overlapping += closed.distance < 0.0f ? 1 : 0;
            const detail::BulletShape bullet_mover(pair.mover);
            const detail::BulletShape bullet_obstacle(obstacle);
            const auto bullet =
                narrow.contact(bullet_mover, detail::to_bullet(start, rotation), bullet_obstacle,
                               detail::to_bullet(obstacle_at, obstacle_rotation));
            if (bullet && std::abs(bullet->distance - closed.distance) <= agreement &&
                (closed.distance >= 0.0f ||
                 glm::length(bullet->normal * bullet->distance - closed.normal * closed.distance) <=
                     agreement)) {
                continue;
            }
            char text[400];
            std::snprintf(text, sizeof text,
                          "%s: start (%.6f %.6f %.6f), obstacle at (%.3f %.3f %.3f) half (%.3f "
                          "%.3f %.3f): closed %.6f n (%.5f %.5f %.5f), bullet %s %.6f n (%.5f %.5f "
                          "%.5f)",
                          pair.name, start.x, start.y, start.z, obstacle_at.x, obstacle_at.y,
                          obstacle_at.z, obstacle.half_extents.x, obstacle.half_extents.y,
                          obstacle.half_extents.z, closed.distance, closed.normal.x,
                          closed.normal.y, closed.normal.z, bullet ? "contact" : "none",
                          bullet ? bullet->distance : 0.0f, bullet ? bullet->normal.x : 0.0f,
                          bullet ? bullet->normal.y : 0.0f, bullet ? bullet->normal.z : 0.0f);
            failures.emplace_back(text);
        }
        std::printf("%-26s %d contacts compared, %d overlapping, %zu disagree\n", pair.name,
                    compared, overlapping, failures.size());
        for (std::size_t f = 0; f < std::min<std::size_t>(failures.size(), 10); ++f) {
            ADD_FAILURE() << failures[f];
        }
        EXPECT_EQ(failures.size(), 0u);
        EXPECT_GT(overlapping, compared / 4);
    }
}

} // namespace
} // namespace engine::test
