#pragma once
// The renderer's GLSL, without its #version line (gl::link_program puts it in front).
// Engine-internal: included by renderer.cpp only.
//
// Per-draw data lives in a buffer texture, four texels a draw: the three rows of the world matrix
// and the material's slot. Material parameters live in a second buffer texture, two texels a
// material: linear base colour with alpha, then (perceptual roughness, metallic, reflectance).
// The fragment shader reads the material itself from a flat slot: every value passed down from the
// vertices costs triangle set-up work, which a software rasteriser does on the submitting thread.
// A draw finds its data either at its mesh's own slot, which every vertex carries (multi-draw
// batches, u_first_draw < 0), or at u_first_draw plus the instance (instanced runs).

namespace engine::detail {

inline constexpr const char* mesh_vertex_shader = R"glsl(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in float a_slot;

uniform samplerBuffer u_draws;
uniform int u_first_draw;

out vec3 v_world_position;
out vec3 v_world_normal;
flat out int v_material; // first texel of the material's parameters

layout(std140) uniform Frame {
    mat4 view_projection;
    vec4 camera_position;
    vec4 ambient;          // rgb: exposed ambient radiance
    vec4 counts;           // x: number of lights
    vec4 light_to_light[8];  // xyz: unit vector from the surface towards the light
    vec4 light_radiance[8];  // rgb: exposed illuminance and colour
};

void main() {
    int draw = (u_first_draw < 0 ? int(a_slot) : u_first_draw + gl_InstanceID) * 4;
    vec4 r0 = texelFetch(u_draws, draw);
    vec4 r1 = texelFetch(u_draws, draw + 1);
    vec4 r2 = texelFetch(u_draws, draw + 2);
    int material = int(texelFetch(u_draws, draw + 3).x) * 2;

    vec4 p = vec4(a_position, 1.0);
    vec3 world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));

    // Normals go through the cofactor matrix, det(M) times the inverse transpose: right under
    // non-uniform scale and shear, no inverse needed, the sign of det(M) keeps them outward.
    vec3 c0 = vec3(r0.x, r1.x, r2.x);
    vec3 c1 = vec3(r0.y, r1.y, r2.y);
    vec3 c2 = vec3(r0.z, r1.z, r2.z);
    mat3 cofactor = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
    float det_sign = dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0;

    v_world_position = world;
    v_world_normal = det_sign * (cofactor * a_normal);
    v_material = material;
    gl_Position = view_projection * vec4(world, 1.0);
}
)glsl";

inline constexpr const char* mesh_fragment_shader = R"glsl(
in vec3 v_world_position;
in vec3 v_world_normal;
flat in int v_material;

uniform samplerBuffer u_materials;

layout(std140) uniform Frame {
    mat4 view_projection;
    vec4 camera_position;
    vec4 ambient;
    vec4 counts;
    vec4 light_to_light[8];
    vec4 light_radiance[8];
};

out vec4 frag_color;

const float PI = 3.14159265358979;

// Trowbridge-Reitz (GGX) normal distribution; `a` is the squared perceptual roughness.
float distribution_ggx(float n_dot_h, float a) {
    float a2 = a * a;
    float f = (n_dot_h * a2 - n_dot_h) * n_dot_h + 1.0;
    return a2 / (PI * f * f);
}

// Height-correlated Smith visibility, the geometry term divided by 4 n.l n.v.
float visibility_smith_ggx(float n_dot_v, float n_dot_l, float a) {
    float a2 = a * a;
    float gv = n_dot_l * sqrt(n_dot_v * n_dot_v * (1.0 - a2) + a2);
    float gl = n_dot_v * sqrt(n_dot_l * n_dot_l * (1.0 - a2) + a2);
    return 0.5 / max(gv + gl, 1e-5);
}

vec3 fresnel_schlick(vec3 f0, float v_dot_h) {
    float x = 1.0 - v_dot_h;
    float x2 = x * x;
    float f = x2 * x2 * x;
    return f + f0 * (1.0 - f);
}

// Karis' analytic fit of the split-sum environment BRDF: the share of a uniform surround that
// the specular lobe reflects.
vec3 environment_brdf(vec3 f0, float perceptual_roughness, float n_dot_v) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = perceptual_roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * n_dot_v)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}

// Narkowicz's fit of the ACES filmic curve.
vec3 tonemap_aces(vec3 x) {
    x = max(x, vec3(0.0));
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main() {
    vec4 base_color = texelFetch(u_materials, v_material);
    vec3 surface = texelFetch(u_materials, v_material + 1).xyz; // roughness, metallic, reflectance
    vec3 n = normalize(v_world_normal);
    if (!gl_FrontFacing) {
        n = -n; // a double-sided surface seen from behind is lit on that side
    }
    vec3 v = normalize(camera_position.xyz - v_world_position);
    float perceptual_roughness = clamp(surface.x, 0.089, 1.0);
    float a = perceptual_roughness * perceptual_roughness;
    float metallic = clamp(surface.y, 0.0, 1.0);
    float reflectance = clamp(surface.z, 0.0, 1.0);
    vec3 base = base_color.rgb;
    vec3 diffuse_color = base * (1.0 - metallic);
    vec3 f0 = vec3(0.16 * reflectance * reflectance * (1.0 - metallic)) + base * metallic;
    float n_dot_v = max(dot(n, v), 1e-4);

    vec3 color = vec3(0.0);
    int light_count = int(counts.x);
    for (int i = 0; i < light_count; ++i) {
        vec3 l = light_to_light[i].xyz;
        float n_dot_l = dot(n, l);
        if (n_dot_l <= 0.0) {
            continue;
        }
        vec3 h = normalize(l + v);
        float n_dot_h = clamp(dot(n, h), 0.0, 1.0);
        float l_dot_h = clamp(dot(l, h), 0.0, 1.0);
        vec3 specular = distribution_ggx(n_dot_h, a) * visibility_smith_ggx(n_dot_v, n_dot_l, a) *
                        fresnel_schlick(f0, l_dot_h);
        vec3 diffuse = diffuse_color * (1.0 / PI);
        color += (diffuse + specular) * light_radiance[i].rgb * n_dot_l;
    }
    color += (diffuse_color + environment_brdf(f0, perceptual_roughness, n_dot_v)) * ambient.rgb;

    frag_color = vec4(tonemap_aces(color), base_color.a);
}
)glsl";

} // namespace engine::detail
