#include "player/camera.hpp"

#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "engine/transform/transform.hpp"
#include "player/look.hpp"

namespace vennaroth {

namespace {
// The eye sits this far above the body's origin: the capsule (1.7 high, centred on the origin)
// then reaches from the floor to 0.1 above the eye.
constexpr float eye_height = 0.75f;
} // namespace

glm::vec3 body_translation_for_eye(glm::vec3 eye) {
    return {eye.x, eye.y - eye_height, eye.z};
}

void spawn_camera(engine::Commands& commands, glm::vec3 eye) {
    const engine::Collider capsule =
        engine::Collider::capsule(/*radius=*/0.3f, /*segment_length=*/1.1f);
    const engine::Entity body = commands.spawn(
        PlayerBody{}, engine::RigidBody::Kinematic, engine::ManualPositionIntegration{}, capsule,
        engine::Transform::from_translation(body_translation_for_eye(eye)));
    commands.spawn_child(body, PlayerCamera{0.0f}, engine::Camera3d{},
                         engine::Transform::from_xyz(0.0f, eye_height, 0.0f));
}

} // namespace vennaroth
