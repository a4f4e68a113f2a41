// Move-and-slide: a shape walks along its motion and slides along what stops it. Each query pushes
// the shape out of overlaps, then repeats {sweep to the first surface, stop skin_width short of it
// along its normal, turn the velocity along every surface touched so far, go on with the time
// left}, then pushes out once more. Upright movers against axis-aligned boxes and other upright
// movers get exact closed-form contacts and sweeps (upright_casts.hpp); every other pair goes to
// Bullet's GJK and EPA for contacts and its conservative advancement for sweeps. The candidates
// come from the world's two trees, and boxes that cannot matter are dropped on their bounds first.

#include "engine/core/check.hpp"
#include "engine/physics/narrow_phase.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/physics_world_data.hpp"
#include "engine/physics/upright_casts.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace engine {

namespace {

using detail::Aabb;
using detail::Body;
using detail::PhysicsWorldData;

// Bounds that overlap by less than this along some axis are taken as apart. Shapes lie inside
// their bounds, so such a pair overlaps by less than this too: far below any push-out error worth
// acting on, and it keeps a shape resting on (or sliding along) a surface from paying a GJK test
// for it every query. It is also about the float spacing of coordinates a few hundred units out.
constexpr float touch_tolerance = 1e-5f;

// Sweep hits whose normal is this close to square with the motion are grazes, reported where the
// shape slides along a surface it touches; taking them would stop a slide for nothing.
constexpr float grazing_cosine = 1e-4f;

// Slack round a query's search region, so that pushing out of overlaps or a skin's look-ahead
// rarely takes a pass outside it.
constexpr float gather_margin = 0.1f;

// Planes one query can hold; max_planes is clamped to it.
constexpr std::size_t plane_capacity = 32;

/// How far `a` must move along `axis`, one way or the other, to leave `b`: a bound on how deep
/// the shapes inside them can overlap.
float separation_on_axis(const Aabb& a, const Aabb& b, int axis) {
    return std::min(a.max[axis] - b.min[axis], b.max[axis] - a.min[axis]);
}

bool overlaps_deeper_than(const Aabb& a, const Aabb& b, float depth) {
    return separation_on_axis(a, b, 0) > depth && separation_on_axis(a, b, 1) > depth &&
           separation_on_axis(a, b, 2) > depth;
}

/// For bounds `moving` travelling by `motion` (fractions 0 to 1) against still bounds `still`: the
/// fraction at which they first touch, a lower bound on when the shapes inside them can touch; or
/// nothing when they never overlap by more than touch_tolerance, so the shapes never meet.
std::optional<float> entry_fraction(const Aabb& moving, glm::vec3 motion, const Aabb& still) {
    float touch = 0.0f;      // latest first-touch fraction over the axes
    float deep_begin = 0.0f; // the fractions at which the bounds overlap deeper than the
    float deep_end = 1.0f;   // tolerance on every axis at once
    for (int axis = 0; axis < 3; ++axis) {
        const float low = still.min[axis] - moving.max[axis]; // offsets at which they touch
        const float high = still.max[axis] - moving.min[axis];
        const float d = motion[axis];
        if (d == 0.0f) {
            if (high - touch_tolerance <= 0.0f || low + touch_tolerance >= 0.0f) {
                return std::nullopt;
            }
            continue;
        }
        const float a = (low + touch_tolerance) / d;
        const float b = (high - touch_tolerance) / d;
        deep_begin = std::max(deep_begin, std::min(a, b));
        deep_end = std::min(deep_end, std::max(a, b));
        touch = std::max(touch, std::min(low / d, high / d));
    }
    if (deep_begin >= deep_end) {
        return std::nullopt;
    }
    return touch;
}

/// The planes that the velocity must not cross: the normals of the surfaces touched in this query
/// and the extra planes of the settings.
class PlaneSet {
  public:
    PlaneSet(std::size_t limit, float similarity)
        : limit_(std::min(limit, plane_capacity)), similarity_(similarity) {}

    /// A normal close to one already held replaces it rather than joining it: two nearly equal
    /// planes would make a crease with a meaningless direction, and following the newer surface
    /// keeps a slide along a gentle bend from stalling against the older one.
    void add(glm::vec3 normal) {
        for (std::size_t i = 0; i < count_; ++i) {
            if (glm::dot(normals_[i], normal) >= similarity_) {
                normals_[i] = normal;
                return;
            }
        }
        if (count_ < limit_) {
            normals_[count_++] = normal;
        }
    }

    /// The velocity turned so that it crosses no plane: unchanged if it crosses none, else
    /// projected onto one plane, else along the crease of two, else zero (a corner).
    [[nodiscard]] glm::vec3 turn(glm::vec3 velocity) const {
        // Projections leave float noise of the velocity's scale in the dot products.
        const float tolerance = 1e-5f * glm::length(velocity);
        const auto crosses_none = [&](glm::vec3 v) {
            for (std::size_t i = 0; i < count_; ++i) {
                if (glm::dot(v, normals_[i]) < -tolerance) {
                    return false;
                }
            }
            return true;
        };
        // A velocity square into a plane or across a crease turns into such noise, pointing
        // anywhere: following it would cost sweeps (into the floor, say) that move nothing.
        const auto unless_noise = [&](glm::vec3 v) {
            return glm::dot(v, v) > tolerance * tolerance ? v : glm::vec3{0.0f};
        };
        if (crosses_none(velocity)) {
            return velocity;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            const float into = glm::dot(velocity, normals_[i]);
            if (into < 0.0f) {
                const glm::vec3 along = velocity - normals_[i] * into;
                if (crosses_none(along)) {
                    return unless_noise(along);
                }
            }
        }
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t j = i + 1; j < count_; ++j) {
                const glm::vec3 crease = glm::cross(normals_[i], normals_[j]);
                const float length_squared = glm::dot(crease, crease);
                if (length_squared < 1e-8f) {
                    continue;
                }
                const glm::vec3 direction = crease / std::sqrt(length_squared);
                const glm::vec3 along = direction * glm::dot(direction, velocity);
                if (crosses_none(along)) {
                    return unless_noise(along);
                }
            }
        }
        return glm::vec3{0.0f};
    }

  private:
    std::array<glm::vec3, plane_capacity> normals_{};
    std::size_t count_ = 0;
    std::size_t limit_;
    float similarity_;
};

/// The surface that stops a sweep, and the fraction of the motion that the shape may travel.
struct SweepResult {
    SlideHit hit;
    float travelled = 1.0f;
};

struct Candidate {
    const Body* body;
    float entry; // fraction of the motion at which the bounds first touch
};
struct Verdict {
    Entity entity;
    bool accepted;
};

/// The lists one query fills. Each thread keeps one set from query to query, so a query
/// allocates nothing once the lists have grown to the largest it has needed.
struct SlideScratch {
    std::vector<const Body*> nearby;
    std::vector<Candidate> candidates;
    std::vector<Verdict> verdicts; // the callback's answers so far
    bool in_use = false;

    void clear() {
        nearby.clear();
        candidates.clear();
        verdicts.clear();
    }
};

/// This thread's scratch lists for the query's life, or lists of the query's own when a hit
/// callback queries again from inside a query.
class ScratchLease {
  public:
    ScratchLease() {
        thread_local SlideScratch kept;
        if (kept.in_use) {
            own_.emplace();
            scratch_ = &*own_;
        } else {
            scratch_ = &kept;
        }
        scratch_->clear();
        scratch_->in_use = true;
    }
    ~ScratchLease() { scratch_->in_use = false; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    SlideScratch& operator*() const { return *scratch_; }

  private:
    std::optional<SlideScratch> own_;
    SlideScratch* scratch_;
};

/// One move-and-slide query over a world: the moving shape with its rotation, the filter, and the
/// colliders that the hit callback passed through.
class SlideQuery {
  public:
    SlideQuery(const PhysicsWorldData& world, const Collider& collider, glm::quat rotation,
               const SlideSettings& settings, const QueryFilter& filter, HitCallback on_hit)
        : world_(world), collider_(collider), rotation_(rotation),
          local_bounds_(detail::bounds_of(collider, glm::vec3{0.0f}, rotation)),
          settings_(settings), filter_(filter), on_hit_(on_hit), nearby_((*scratch_).nearby),
          candidates_((*scratch_).candidates), verdicts_((*scratch_).verdicts) {}

    /// Searches the trees once for everything the move from `position` can reach within
    /// `reach` units.
    void gather_around(glm::vec3 position, float reach) {
        gather(local_bounds_.translated(position).expanded(reach + gather_margin));
    }

    /// Pushes the shape out of the deepest contact, again and again, until the overlap summed over
    /// the contacts is below the error. Pushing out of one contact at a time never overshoots
    /// where several tiles or duplicate walls give several contacts for one overlap.
    void push_out(glm::vec3& position) {
        for (std::uint32_t pass = 0; pass < settings_.max_depenetration_iterations; ++pass) {
            const Aabb bounds = local_bounds_.translated(position);
            const auto upright = detail::upright_shape(collider_, position, rotation_);
            float total = 0.0f;
            float deepest = 0.0f;
            glm::vec3 normal{0.0f};
            for_each_obstacle(bounds, [&](const Body& body) {
                if (!overlaps_deeper_than(bounds, body.aabb, touch_tolerance)) {
                    return;
                }
                const auto contact = contact_with(upright, position, body);
                if (!contact || contact->distance >= 0.0f ||
                    -contact->distance > settings_.penetration_rejection_threshold ||
                    !accepts(SlideHit{body.entity, contact->point, contact->normal,
                                      contact->distance})) {
                    return;
                }
                total += -contact->distance;
                if (-contact->distance > deepest) {
                    deepest = -contact->distance;
                    normal = contact->normal;
                }
            });
            if (total < settings_.max_depenetration_error) {
                return;
            }
            position += normal * deepest;
        }
    }

    /// Sweeps the shape from `position` by `motion` to the first surface that the filter lets
    /// through and the callback accepts and that stops the motion: the shape may go only as far
    /// as leaves a skin width between it and the surface along the surface's normal.
    std::optional<SweepResult> sweep(glm::vec3 position, glm::vec3 motion) {
        const float length = glm::length(motion);
        const glm::vec3 direction = motion / length;
        // Look beyond the motion, so one that ends just short of a surface still stops a skin
        // width from it rather than touching it: by twice the skin, which covers approaches up to
        // 60 degrees off the normal (steeper ones keep at least half the skin).
        const float reach = length + 2.0f * settings_.skin_width;
        const glm::vec3 sweep_motion = direction * reach;
        const Aabb start = local_bounds_.translated(position);
        candidates_.clear();
        for_each_obstacle(start.merged(start.translated(sweep_motion)), [&](const Body& body) {
            if (const auto entry = entry_fraction(start, sweep_motion, body.aabb)) {
                candidates_.push_back({&body, *entry});
            }
        });
        // Nearest bounds first: once a hit is found, bounds entered later cannot hold a nearer one.
        std::sort(candidates_.begin(), candidates_.end(),
                  [](const Candidate& a, const Candidate& b) { return a.entry < b.entry; });

        const auto upright = detail::upright_shape(collider_, position, rotation_);
        for (;;) {
            std::optional<detail::SweepHit> first;
            const Body* first_body = nullptr;
            for (const Candidate& candidate : candidates_) {
                if (first && candidate.entry >= first->fraction) {
                    break;
                }
                const Body& body = *candidate.body;
                if (is_passed(body.entity)) {
                    continue;
                }
                const auto hit = sweep_against(upright, position, sweep_motion, body);
                if (!hit || glm::dot(hit->normal, direction) > -grazing_cosine) {
                    continue;
                }
                if (!first || hit->fraction < first->fraction) {
                    first = hit;
                    first_body = &body;
                }
            }
            if (!first) {
                return std::nullopt;
            }
            const float touch = first->fraction * reach;
            const float stop = touch - settings_.skin_width / -glm::dot(direction, first->normal);
            if (stop >= length) {
                return std::nullopt; // the whole motion keeps the skin
            }
            const SweepResult result{
                SlideHit{first_body->entity, first->point, first->normal, touch},
                std::max(0.0f, stop) / length};
            if (accepts(result.hit)) {
                return result;
            }
        }
    }

  private:
    /// The closed-form shape of `body` when the pair with the mover posed as `upright` has one.
    static std::optional<detail::UprightShape>
    covered_pair(const std::optional<detail::UprightShape>& upright, const Body& body) {
        if (!upright) {
            return std::nullopt;
        }
        auto obstacle = detail::upright_shape(body.collider, body.position, body.rotation);
        if (obstacle && !detail::upright_pair_covered(*upright, *obstacle)) {
            obstacle.reset();
        }
        return obstacle;
    }

    /// Closest points of the mover at `position` (posed as `upright`, if it is) and `body`.
    std::optional<detail::Contact> contact_with(const std::optional<detail::UprightShape>& upright,
                                                glm::vec3 position, const Body& body) {
        if (const auto obstacle = covered_pair(upright, body)) {
            return detail::upright_contact(*upright, *obstacle);
        }
        const detail::BulletShape obstacle(body.collider);
        return bullet().contact(bullet_shape(), detail::to_bullet(position, rotation_), obstacle,
                                detail::to_bullet(body.position, body.rotation));
    }

    /// The first touch of the mover moved from `position` by `motion` against `body`.
    std::optional<detail::SweepHit>
    sweep_against(const std::optional<detail::UprightShape>& upright, glm::vec3 position,
                  glm::vec3 motion, const Body& body) {
        if (const auto obstacle = covered_pair(upright, body)) {
            return detail::upright_sweep(*upright, motion, *obstacle);
        }
        const detail::BulletShape obstacle(body.collider);
        return bullet().sweep(bullet_shape(), detail::to_bullet(position, rotation_),
                              detail::to_bullet(position + motion, rotation_), obstacle,
                              detail::to_bullet(body.position, body.rotation));
    }

    // Bullet's side of the narrow phase, for the pairs the closed forms do not cover: made when
    // first needed, as most queries never need it.
    const detail::BulletShape& bullet_shape() {
        if (!bullet_shape_) {
            bullet_shape_.emplace(collider_);
        }
        return *bullet_shape_;
    }
    detail::NarrowPhase& bullet() {
        if (!bullet_) {
            bullet_.emplace();
        }
        return *bullet_;
    }

    /// The callback's verdict on the collider hit, asked once per collider and query, so a
    /// collider passed through in a sweep is not pushed out of afterwards either.
    bool accepts(const SlideHit& hit) {
        const auto known = std::find_if(verdicts_.begin(), verdicts_.end(),
                                        [&](const Verdict& v) { return v.entity == hit.entity; });
        if (known != verdicts_.end()) {
            return known->accepted;
        }
        const bool accepted = on_hit_(hit);
        verdicts_.push_back({hit.entity, accepted});
        return accepted;
    }
    [[nodiscard]] bool is_passed(Entity entity) const {
        return std::any_of(verdicts_.begin(), verdicts_.end(),
                           [&](const Verdict& v) { return v.entity == entity && !v.accepted; });
    }

    /// Calls visit(body) for every body whose bounds touch `region` and that the query meets.
    template <typename Visit>
    void for_each_obstacle(const Aabb& region, Visit&& visit) {
        if (!gathered_region_.contains(region)) {
            gather(region.expanded(gather_margin));
        }
        for (const Body* body : nearby_) {
            if (body->aabb.overlaps(region) && !is_passed(body->entity)) {
                visit(*body);
            }
        }
    }

    /// Collects the bodies that the filter lets through and whose bounds touch `region`.
    void gather(const Aabb& region) {
        gathered_region_ = region;
        nearby_.clear();
        const auto keep = [&](const Body& body) {
            if (filter_.lets_through(body.entity, body.layers.memberships)) {
                nearby_.push_back(&body);
            }
        };
        world_.static_tree.query(region,
                                 [&](std::uint32_t index) { keep(world_.static_bodies[index]); });
        const auto keep_kinematic = [&](std::uint32_t index) {
            const Body& body = world_.kinematic_bodies[index];
            if (!body.entity.is_null() && body.aabb.overlaps(region)) {
                keep(body);
            }
        };
        world_.kinematic_tree.query(region, [&](std::uint32_t index) {
            if (!world_.kinematic_bodies[index].loose) {
                keep_kinematic(index);
            }
        });
        for (const std::uint32_t index : world_.kinematic_loose) {
            keep_kinematic(index);
        }
    }

    const PhysicsWorldData& world_;
    Collider collider_;
    glm::quat rotation_;
    Aabb local_bounds_; // the shape's bounds about its own origin
    const SlideSettings& settings_;
    const QueryFilter& filter_;
    HitCallback on_hit_;
    std::optional<detail::BulletShape> bullet_shape_;
    std::optional<detail::NarrowPhase> bullet_;
    // The trees are searched once per query, around the whole move, and again only when a pass
    // reaches outside that region; the passes then scan this short list.
    Aabb gathered_region_{glm::vec3{1.0f}, glm::vec3{-1.0f}}; // empty: contains nothing
    ScratchLease scratch_;
    std::vector<const Body*>& nearby_;
    std::vector<Candidate>& candidates_;
    std::vector<Verdict>& verdicts_;
};

} // namespace

SlideResult PhysicsWorld::move_and_slide(const Collider& shape, glm::vec3 position,
                                         glm::quat rotation, glm::vec3 velocity, float time_step,
                                         const SlideSettings& settings, const QueryFilter& filter,
                                         HitCallback on_hit) const {
    ENGINE_CHECK(is_flushed(), "PhysicsWorld::move_and_slide: static changes wait for flush()");
    SlideQuery query(*data_, shape, rotation, settings, filter, on_hit);
    query.gather_around(position, glm::length(velocity) * std::max(time_step, 0.0f) +
                                      2.0f * settings.skin_width);
    query.push_out(position);

    PlaneSet planes(settings.max_planes, settings.plane_similarity_threshold);
    for (const glm::vec3& normal : settings.planes) {
        planes.add(glm::normalize(normal));
    }
    velocity = planes.turn(velocity);

    float time_left = time_step;
    for (std::uint32_t i = 0; i < settings.max_slide_iterations && time_left > 0.0f; ++i) {
        const glm::vec3 motion = velocity * time_left;
        if (glm::dot(motion, motion) == 0.0f) {
            break;
        }
        const auto first = query.sweep(position, motion);
        if (!first) {
            position += motion;
            break;
        }
        position += motion * first->travelled;
        time_left -= time_left * first->travelled;
        planes.add(first->hit.normal);
        velocity = planes.turn(velocity);
    }

    query.push_out(position);
    return {position, velocity};
}

} // namespace engine
