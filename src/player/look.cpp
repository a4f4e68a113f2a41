#include "player/look.hpp"

#include <cmath>

namespace vennaroth {

void mouse_look(engine::EventReader<engine::MouseMotion> motion,
                engine::Query<engine::Transform, engine::With<PlayerBody>> bodies,
                engine::Res<MouseSensitivity> sensitivity) {
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    motion.read([&](const engine::MouseMotion& m) {
        sum_x += m.delta.x;
        sum_y += m.delta.y;
    });
    // A still mouse writes nothing. The vertical sum only decides this: the view never tilts.
    if (sum_x == 0.0f && sum_y == 0.0f) {
        return;
    }

    // A turn about world +Y by -(sum_x * sensitivity): the mouse moving right turns the view right.
    const float h = sum_x * sensitivity->value * -0.5f;
    // Motion summing beyond a float's range (no real mouse reports it) gives no angle to turn by;
    // a turn by it would leave the body without a heading for the rest of the level.
    if (!std::isfinite(h)) {
        return;
    }
    const float s = std::sin(h);
    const float c = std::cos(h);
    for (engine::Mut<engine::Transform> t : bodies) {
        // turn * q with turn = (0, s, 0, c), written out so that no zero term takes part in the
        // rounding. Not renormalised: the drift over a level is far below anything visible.
        glm::quat& r = t->rotation;
        const glm::quat q = r;
        r.x = c * q.x + s * q.z;
        r.y = c * q.y + s * q.w;
        r.z = c * q.z - s * q.x;
        r.w = c * q.w - s * q.y;
    }
}

} // namespace vennaroth
