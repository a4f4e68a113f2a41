// The mover's offset d from its start meets the obstacle where d lies in their Minkowski
// difference: (R (+) D) x [low, high] (+) B, with R a rectangle in the ground plane, D a disc of
// radius a (either may be zero) and B a ball of radius rho. Distances from the start (d = 0) split
// into the ground-plane part and the height part, which are independent. A sweep is the ray
// d = t x motion, t in [0, 1], against that set, taken as a union of convex pieces whose first
// entry is the set's: with no ball, two rectangles and four corner discs times the interval (a
// disc alone for two discs); with a ball round a bare rectangle (a rounded box), three boxes,
// twelve edge cylinders and eight corner spheres.

#include "engine/physics/upright_casts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::detail {

namespace {

using glm::dvec2;
using glm::dvec3;

constexpr double infinity = std::numeric_limits<double>::infinity();

// Axes this close to the world's count as the world's: off by this, a shape 2 units tall leans
// by a few millionths of a unit, far below any tolerance of the slide.
constexpr float axis_tolerance = 1e-6f;

// Bullet's conservative advancement reports a start in contact as a hit only when the motion
// leads into the contact's normal by more than this (its SIMD_EPSILON, float's epsilon).
constexpr double into_epsilon = 1.1920928955078125e-07;

/// The difference of the pair, about the mover's start: where the mover's offset meets the
/// obstacle.
struct Difference {
    dvec2 center; // ground plane, X and Z
    dvec2 half;
    double radius;
    double low, high;
    double rounding;
};

Difference difference_of(const UprightShape& shape, const UprightShape& obstacle) {
    return {dvec2(obstacle.center) - dvec2(shape.center),
            dvec2(obstacle.half) + dvec2(shape.half),
            double{obstacle.radius} + double{shape.radius},
            double{obstacle.low} - double{shape.high},
            double{obstacle.high} - double{shape.low},
            double{obstacle.rounding} + double{shape.rounding}};
}

double sign_of(double v) {
    return v < 0.0 ? -1.0 : 1.0;
}

struct Closest {
    dvec3 normal; // unit, from the set towards the point
    double distance;
};

/// The distance from the point `p` to the difference `s` (negative inside: minus the depth along
/// the shortest way out), and the direction of that way.
Closest closest_to(const Difference& s, dvec3 p) {
    // Ground plane: the rectangle rounded by the disc.
    const dvec2 q{p.x - s.center.x, p.z - s.center.y};
    const dvec2 outside = glm::max(glm::abs(q) - s.half, dvec2(0.0));
    const double from_rectangle = glm::length(outside);
    dvec2 plane_normal;
    double plane_gap;
    if (from_rectangle > 0.0) {
        plane_normal = dvec2(sign_of(q.x) * outside.x, sign_of(q.y) * outside.y) / from_rectangle;
        plane_gap = from_rectangle - s.radius;
    } else {
        const double in_x = s.half.x - std::abs(q.x);
        const double in_z = s.half.y - std::abs(q.y);
        plane_normal = in_x <= in_z ? dvec2(sign_of(q.x), 0.0) : dvec2(0.0, sign_of(q.y));
        plane_gap = -(std::min(in_x, in_z) + s.radius);
    }
    // Heights.
    double height_gap;
    double height_normal;
    if (p.y > s.high) {
        height_gap = p.y - s.high;
        height_normal = 1.0;
    } else if (p.y < s.low) {
        height_gap = s.low - p.y;
        height_normal = -1.0;
    } else {
        const double up = s.high - p.y;
        const double down = p.y - s.low;
        height_gap = -std::min(up, down);
        height_normal = up <= down ? 1.0 : -1.0;
    }
    if (plane_gap > 0.0 || height_gap > 0.0) {
        const double g = std::max(plane_gap, 0.0);
        const double h = std::max(height_gap, 0.0);
        const double core = std::sqrt(g * g + h * h);
        return {dvec3(g * plane_normal.x, h * height_normal, g * plane_normal.y) / core,
                core - s.rounding};
    }
    // Inside the core: out through the nearer of its sides and its ends.
    if (plane_gap > height_gap) {
        return {dvec3(plane_normal.x, 0.0, plane_normal.y), plane_gap - s.rounding};
    }
    return {dvec3(0.0, height_normal, 0.0), height_gap - s.rounding};
}

/// The times at which a ray enters and leaves a convex piece, and the normal where it enters.
struct Span {
    double enter = -infinity;
    double leave = infinity;
    dvec3 normal{0.0};
};

/// Narrows `span` to the slab low <= o + t m <= high along `axis` (unit vector `axis_vector`).
void clip_slab(Span& span, double o, double m, double low, double high, dvec3 axis_vector) {
    if (m == 0.0) {
        if (o < low || o > high) {
            span.leave = -infinity; // never inside
        }
        return;
    }
    double enter = (low - o) / m;
    double leave = (high - o) / m;
    dvec3 normal = -axis_vector;
    if (enter > leave) {
        std::swap(enter, leave);
        normal = axis_vector;
    }
    if (enter > span.enter) {
        span.enter = enter;
        span.normal = normal;
    }
    span.leave = std::min(span.leave, leave);
}

/// Narrows `span` to the infinite cylinder of `radius` round the line through `centre` along
/// the unit axis `axis` (one of the world's), for the ray t m from the origin.
void clip_cylinder(Span& span, dvec3 m, dvec3 center, dvec3 axis, double radius) {
    const dvec3 m_across = m - axis * glm::dot(m, axis);
    const dvec3 c_across = center - axis * glm::dot(center, axis);
    const double a = glm::dot(m_across, m_across);
    const double b = -glm::dot(m_across, c_across);
    const double c = glm::dot(c_across, c_across) - radius * radius;
    if (a == 0.0) {
        if (c > 0.0) {
            span.leave = -infinity;
        }
        return;
    }
    const double discriminant = b * b - a * c;
    if (discriminant < 0.0) {
        span.leave = -infinity;
        return;
    }
    const double root = std::sqrt(discriminant);
    const double enter = (-b - root) / a;
    const double leave = (-b + root) / a;
    if (enter > span.enter) {
        span.enter = enter;
        span.normal = glm::normalize(m_across * enter - c_across);
    }
    span.leave = std::min(span.leave, leave);
}

Span sphere_span(dvec3 m, dvec3 center, double radius) {
    Span span;
    const double a = glm::dot(m, m);
    const double b = -glm::dot(m, center);
    const double c = glm::dot(center, center) - radius * radius;
    const double discriminant = b * b - a * c;
    if (a == 0.0 || discriminant < 0.0) {
        span.leave = -infinity;
        return span;
    }
    const double root = std::sqrt(discriminant);
    span.enter = (-b - root) / a;
    span.leave = (-b + root) / a;
    span.normal = glm::normalize(m * span.enter - center);
    return span;
}

const dvec3 x_axis{1.0, 0.0, 0.0};
const dvec3 y_axis{0.0, 1.0, 0.0};
const dvec3 z_axis{0.0, 0.0, 1.0};

/// An axis-aligned box from `low` to `high`.
Span box_span(dvec3 m, dvec3 low, dvec3 high) {
    Span span;
    clip_slab(span, 0.0, m.x, low.x, high.x, x_axis);
    clip_slab(span, 0.0, m.y, low.y, high.y, y_axis);
    clip_slab(span, 0.0, m.z, low.z, high.z, z_axis);
    return span;
}

/// The earliest entry over pieces, kept while the pieces are offered.
struct FirstEntry {
    double time = infinity;
    dvec3 normal{0.0};

    void offer(const Span& span) {
        if (span.enter <= span.leave && span.leave >= 0.0 && span.enter <= 1.0 &&
            span.enter < time) {
            time = span.enter;
            normal = span.normal;
        }
    }
};

/// The ray t m against the difference with no ball: its plane set's pieces times the heights.
FirstEntry cast_prism(const Difference& s, dvec3 m) {
    FirstEntry first;
    const auto offer_with_heights = [&](Span span) {
        clip_slab(span, 0.0, m.y, s.low, s.high, y_axis);
        first.offer(span);
    };
    const auto rectangle = [&](dvec2 half) {
        if (half.x > 0.0 && half.y > 0.0) {
            Span span;
            clip_slab(span, 0.0, m.x, s.center.x - half.x, s.center.x + half.x, x_axis);
            clip_slab(span, 0.0, m.z, s.center.y - half.y, s.center.y + half.y, z_axis);
            offer_with_heights(span);
        }
    };
    if (s.radius == 0.0) {
        rectangle(s.half);
        return first;
    }
    rectangle(s.half + dvec2(s.radius, 0.0));
    rectangle(s.half + dvec2(0.0, s.radius));
    const int corners = s.half.x > 0.0 || s.half.y > 0.0 ? 4 : 1;
    for (int corner = 0; corner < corners; ++corner) {
        const dvec2 at = s.center + dvec2((corner & 1) != 0 ? s.half.x : -s.half.x,
                                          (corner & 2) != 0 ? s.half.y : -s.half.y);
        Span span;
        clip_cylinder(span, m, dvec3(at.x, 0.0, at.y), y_axis, s.radius);
        offer_with_heights(span);
    }
    return first;
}

/// The ray t m against the difference with a ball round a bare rectangle: a rounded box.
FirstEntry cast_rounded_box(const Difference& s, dvec3 m) {
    const dvec3 low{s.center.x - s.half.x, s.low, s.center.y - s.half.y};
    const dvec3 high{s.center.x + s.half.x, s.high, s.center.y + s.half.y};
    const double r = s.rounding;
    FirstEntry first;
    const dvec3 axes[3] = {x_axis, y_axis, z_axis};
    for (const dvec3& axis : axes) {
        first.offer(box_span(m, low - axis * r, high + axis * r));
    }
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3;
        const int j = (k + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            dvec3 at{0.0};
            at[i] = (corner & 1) != 0 ? high[i] : low[i];
            at[j] = (corner & 2) != 0 ? high[j] : low[j];
            Span span;
            clip_slab(span, 0.0, m[k], low[k], high[k], axes[k]);
            clip_cylinder(span, m, at, axes[k], r);
            first.offer(span);
        }
    }
    for (int corner = 0; corner < 8; ++corner) {
        const dvec3 at{(corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                       (corner & 4) != 0 ? high.z : low.z};
        first.offer(sphere_span(m, at, r));
    }
    return first;
}

/// Where the pair touches, on the obstacle, for the mover offset by `offset` from its start with
/// the contact's `normal` and `distance`: the mover's farthest point against the normal, carried
/// across the gap. Where the normal leaves a choice (a flat face on a flat face), the middle of
/// the overlap of the two shapes' extents along it.
glm::vec3 contact_point(const UprightShape& shape, const UprightShape& obstacle, dvec3 offset,
                        dvec3 normal, double distance) {
    const dvec2 center = dvec2(shape.center) + dvec2(offset.x, offset.z);
    const double low = double{shape.low} + offset.y;
    const double high = double{shape.high} + offset.y;
    const auto overlap_middle = [](double a_low, double a_high, double b_low, double b_high) {
        return 0.5 * (std::clamp(std::max(a_low, b_low), a_low, a_high) +
                      std::clamp(std::min(a_high, b_high), a_low, a_high));
    };
    dvec3 point;
    const dvec2 across{normal.x, normal.z};
    const double across_length = glm::length(across);
    if (across_length > 1e-9) {
        const dvec2 away = -across / across_length;
        const dvec2 on = center +
                         dvec2(shape.half) * dvec2(away.x == 0.0 ? 0.0 : sign_of(away.x),
                                                   away.y == 0.0 ? 0.0 : sign_of(away.y)) +
                         away * double{shape.radius};
        point.x = on.x;
        point.z = on.y;
    } else {
        const dvec2 reach = dvec2(shape.half) + double{shape.radius};
        const dvec2 other_low = dvec2(obstacle.center - obstacle.half - obstacle.radius);
        const dvec2 other_high = dvec2(obstacle.center + obstacle.half + obstacle.radius);
        point.x = overlap_middle(center.x - reach.x, center.x + reach.x, other_low.x, other_high.x);
        point.z = overlap_middle(center.y - reach.y, center.y + reach.y, other_low.y, other_high.y);
    }
    if (normal.y > 1e-9) {
        point.y = low;
    } else if (normal.y < -1e-9) {
        point.y = high;
    } else {
        point.y = overlap_middle(low, high, obstacle.low, obstacle.high);
    }
    point -= normal * (double{shape.rounding} + distance);
    return glm::vec3(point);
}

bool is_vertical(glm::vec3 axis) {
    return std::abs(axis.x) <= axis_tolerance && std::abs(axis.z) <= axis_tolerance;
}

/// True when the column has one non-zero component: the local axis lies along a world axis.
bool along_world_axis(glm::vec3 axis) {
    const glm::vec3 a = glm::abs(axis);
    const int small = (a.x <= axis_tolerance ? 1 : 0) + (a.y <= axis_tolerance ? 1 : 0) +
                      (a.z <= axis_tolerance ? 1 : 0);
    return small == 2;
}

} // namespace

std::optional<UprightShape> upright_shape(const Collider& collider, glm::vec3 position,
                                          glm::quat rotation) {
    const glm::mat3 basis = glm::mat3_cast(rotation); // basis[j]: local axis j in the world
    UprightShape shape;
    shape.center = {position.x, position.z};
    switch (collider.shape) {
    case Collider::Shape::Box: {
        if (!along_world_axis(basis[0]) || !along_world_axis(basis[1]) ||
            !along_world_axis(basis[2])) {
            return std::nullopt;
        }
        const glm::vec3 half = glm::abs(basis[0]) * collider.half_extents.x +
                               glm::abs(basis[1]) * collider.half_extents.y +
                               glm::abs(basis[2]) * collider.half_extents.z;
        shape.half = {half.x, half.z};
        shape.low = position.y - half.y;
        shape.high = position.y + half.y;
        return shape;
    }
    case Collider::Shape::Capsule:
    case Collider::Shape::Cylinder:
        if (!is_vertical(basis[1])) {
            return std::nullopt;
        }
        shape.low = position.y - collider.half_height;
        shape.high = position.y + collider.half_height;
        if (collider.shape == Collider::Shape::Capsule) {
            shape.rounding = collider.radius;
        } else {
            shape.radius = collider.radius;
        }
        return shape;
    }
    return std::nullopt;
}

bool upright_pair_covered(const UprightShape& shape, const UprightShape& obstacle) {
    const bool rounded = shape.rounding > 0.0f || obstacle.rounding > 0.0f;
    const bool disc = shape.radius > 0.0f || obstacle.radius > 0.0f;
    return !(rounded && disc);
}

Contact upright_contact(const UprightShape& shape, const UprightShape& obstacle) {
    const Closest closest = closest_to(difference_of(shape, obstacle), dvec3(0.0));
    return {glm::vec3(closest.normal),
            contact_point(shape, obstacle, dvec3(0.0), closest.normal, closest.distance),
            static_cast<float>(closest.distance)};
}

std::optional<SweepHit> upright_sweep(const UprightShape& shape, glm::vec3 motion,
                                      const UprightShape& obstacle) {
    const Difference s = difference_of(shape, obstacle);
    const dvec3 m(motion);
    const Closest start = closest_to(s, dvec3(0.0));
    if (start.distance <= 0.0) {
        if (glm::dot(m, start.normal) < -into_epsilon) {
            return SweepHit{0.0f, glm::vec3(start.normal),
                            contact_point(shape, obstacle, dvec3(0.0), start.normal, 0.0)};
        }
        return std::nullopt;
    }
    const FirstEntry first = s.rounding == 0.0 ? cast_prism(s, m) : cast_rounded_box(s, m);
    if (first.time > 1.0) {
        return std::nullopt;
    }
    const double t = std::max(first.time, 0.0);
    return SweepHit{static_cast<float>(t), glm::vec3(first.normal),
                    contact_point(shape, obstacle, m * t, first.normal, 0.0)};
}

} // namespace engine::detail
