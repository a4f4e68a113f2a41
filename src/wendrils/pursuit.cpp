// Wendril pursuit: every frame each Wendril outside the camera's view cone walks straight at the
// player's body on the horizontal plane, sliding along whatever it meets. The cone is a vertical
// wedge about the camera's horizontal viewing direction; walls do not hide a Wendril, and there is
// no path-finding: a Wendril behind a wall presses against it and slides.

#include "engine/app/parallel.hpp"
#include "wendrils/wendrils.hpp"

#include <cmath>
#include <optional>
#include <utility>

namespace vennaroth {

namespace {
// Cosine of the cone's half-angle (about 56.6 degrees to either side); strictly above it is seen.
constexpr float view_cone_cosine = 0.55f;
// A Wendril closer than 0.1 horizontally stands, so the chase never aims along a zero vector.
constexpr float stop_distance_squared = 0.01f;
} // namespace

void wendril_movement(PursuedBody bodies, PursuitCamera cameras, PursuingWendrils wendrils,
                      engine::Res<WendrilSpeed> speed, engine::Res<engine::Time> time,
                      engine::MoveAndSlide physics) {
    // With no player or an ambiguous one there is nobody to chase and no view to freeze in.
    const engine::Transform* body = bodies.single();
    if (body == nullptr) {
        return;
    }
    const engine::GlobalTransform* camera = cameras.single();
    if (camera == nullptr) {
        return;
    }
    const glm::vec3 target = body->translation;
    const glm::vec3 eye = camera->translation();
    const glm::vec3 look = camera->rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 forward =
        look * (1.0f / std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z));

    // Each Wendril's query sees the collision world as the last frame left it, never another
    // Wendril's move of this frame, so the queries are independent and run on the workers; the
    // moves are written afterwards, in the query's order.
    engine::for_each_parallel(
        wendrils,
        [&](const auto& wendril) -> std::optional<glm::vec3> {
            const auto& [entity, collider, transform] = wendril;
            const glm::vec3 w = std::as_const(transform)->translation;

            // Only the horizontal offset counts: heights never hide or reveal a Wendril. One
            // straight above or below the eye has no direction and counts as unseen.
            glm::vec3 offset{w.x - eye.x, 0.0f, w.z - eye.z};
            const float offset_squared = offset.x * offset.x + offset.z * offset.z;
            if (offset_squared > 0.0f) {
                offset = offset * (1.0f / std::sqrt(offset_squared));
                const float dot =
                    (offset.x * forward.x + offset.y * forward.y) + offset.z * forward.z;
                if (dot > view_cone_cosine) {
                    return std::nullopt;
                }
            }

            const glm::vec3 to_player{target.x - w.x, 0.0f, target.z - w.z};
            const float distance_squared = to_player.x * to_player.x + to_player.z * to_player.z;
            if (distance_squared < stop_distance_squared) {
                return std::nullopt;
            }
            const glm::vec3 velocity =
                to_player * (1.0f / std::sqrt(distance_squared)) * speed->value;
            return slide_mover(physics, entity, collider, transform, velocity, time->delta_seconds);
        },
        [](auto wendril, std::optional<glm::vec3> rest) {
            if (rest) {
                std::get<2>(wendril)->translation = *rest;
            }
        });
}

} // namespace vennaroth
