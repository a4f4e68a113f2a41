#pragma once
// Player movement: W/A/S/D or the arrows walk the body through the physics layer's move-and-slide.
// This file also fixes how a mover makes that query, once for both movers: the player's body here
// and the Wendrils (wendrils/pursuit.cpp) slide with the same settings, filter and hit callback.

#include "engine/app/system.hpp"
#include "engine/core/time.hpp"
#include "engine/input/keyboard.hpp"
#include "engine/physics/components.hpp"
#include "engine/physics/move_and_slide.hpp"
#include "engine/physics/slide_query.hpp"
#include "engine/transform/transform.hpp"
#include "player/look.hpp"

#include <glm/vec3.hpp>

namespace vennaroth {

/// Walking speed, world units per second.
struct PlayerSpeed {
    float value = 3.0f;
};

/// The slide settings of every mover's query, spelled out so that the game's tuning does not
/// follow a change of the physics layer's defaults.
inline const engine::SlideSettings movement_slide_settings{
    .max_slide_iterations = 4,
    .max_depenetration_iterations = 16,
    .max_depenetration_error = 0.0001f,
    .penetration_rejection_threshold = 0.5f, // units
    .skin_width = 0.01f,                     // units
    .planes = {},
    .plane_similarity_threshold = 0.99619466f, // just below cos(5 degrees), on purpose
    .max_planes = 20,
};

/// One mover's query: `shape` posed by `transform` moves with `velocity` (units per second, not
/// yet scaled by the time step) for `time_step` seconds, meeting every collider but `mover`'s own.
/// Its hit callback records nothing and lets every surface stop or deflect the motion.
/// Returns where the shape comes to rest; the velocity left after sliding is of no use to a mover.
[[nodiscard]] glm::vec3 slide_mover(const engine::MoveAndSlide& physics, engine::Entity mover,
                                    const engine::Collider& shape,
                                    const engine::Transform& transform, glm::vec3 velocity,
                                    float time_step);

void player_movement(engine::Res<engine::Keyboard> keyboard,
                     engine::Query<engine::Entity, const engine::Collider, engine::Transform,
                                   engine::With<PlayerBody>>
                         bodies,
                     engine::Res<PlayerSpeed> speed, engine::Res<engine::Time> time,
                     engine::MoveAndSlide physics);

} // namespace vennaroth
