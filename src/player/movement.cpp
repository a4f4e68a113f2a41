#include "player/movement.hpp"

#include <cmath>

namespace vennaroth {

glm::vec3 slide_mover(const engine::MoveAndSlide& physics, engine::Entity mover,
                      const engine::Collider& shape, const engine::Transform& transform,
                      glm::vec3 velocity, float time_step) {
    return physics
        .move_and_slide(shape, transform.translation, transform.rotation, velocity, time_step,
                        movement_slide_settings, engine::QueryFilter::excluding(mover),
                        engine::accept_every_hit)
        .position;
}

void player_movement(engine::Res<engine::Keyboard> keyboard,
                     engine::Query<engine::Entity, const engine::Collider, engine::Transform,
                                   engine::With<PlayerBody>>
                         bodies,
                     engine::Res<PlayerSpeed> speed, engine::Res<engine::Time> time,
                     engine::MoveAndSlide physics) {
    using engine::KeyCode;
    // Each row of keys counts once (W with the up arrow is still one step forward); the rows of
    // one axis add, so opposite keys cancel.
    float z = keyboard->any_pressed({KeyCode::W, KeyCode::ArrowUp}) ? -1.0f : 0.0f;
    if (keyboard->any_pressed({KeyCode::S, KeyCode::ArrowDown})) {
        z += 1.0f;
    }
    float x = keyboard->any_pressed({KeyCode::A, KeyCode::ArrowLeft}) ? -1.0f : 0.0f;
    if (keyboard->any_pressed({KeyCode::D, KeyCode::ArrowRight})) {
        x += 1.0f;
    }
    // No key, no query and no write: a body resting inside a collider stays exactly where it is.
    if (x == 0.0f && z == 0.0f) {
        return;
    }
    // Diagonals are as fast as straight lines.
    const float r = 1.0f / std::sqrt(z * z + x * x);
    const glm::vec3 local{x * r, 0.0f, z * r};

    for (auto [entity, collider, transform] : bodies) {
        // The body only ever turns about Y, so the walk stays horizontal.
        const glm::vec3 direction = transform->rotation * local;
        const glm::vec3 velocity = direction * speed->value;
        transform->translation =
            slide_mover(physics, entity, collider, transform, velocity, time->delta_seconds);
    }
}

} // namespace vennaroth
