#pragma once
// Small components for the world, query and command tests.

#include <string>

namespace engine::test {

struct Position {
    float x = 0.0f;
};
struct Name {
    std::string value;
};
struct Marker {};
struct Other {};

} // namespace engine::test
