/*
 * Turns a pair of GLSL sources into a linked program, or into 0 and an error text. Each stage is
 * compiled first, and a failure at any step deletes the objects made so far, so the caller owns
 * nothing but a returned program. `error` is written only on failure.
 */
#include "engine/gl/gl_program.hpp"

#include <algorithm>
#include <cstddef>

namespace engine::gl {

namespace {

constexpr const char* glsl_version = "#version 330 core\n";

// The info log of a shader or program object, read with the matching pair of GL calls.
template <typename GetIv, typename GetLog>
std::string info_log(GLuint object, GetIv get_iv, GetLog get_log) {
    GLint length = 0;
    get_iv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminator and is 0 when there is no log, so one byte is the least
    // that keeps `log` a valid buffer.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    get_log(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return std::string(log.c_str()); // without the terminator GL wrote into the string
}

GLuint compile(GLenum stage, const char* source, std::string_view pass, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    // GL joins the two strings, which puts #version ahead of all other code, as GLSL demands.
    const char* sources[] = {glsl_version, source};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    // The log must be read before the shader is deleted.
    error = std::string(pass) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + info_log(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

} // namespace

GLuint link_program(std::string_view pass, const char* vertex, const char* fragment,
                    std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, pass, error);
    if (vs == 0) {
        return 0;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, pass, error);
    if (fs == 0) {
        // No program holds the vertex shader yet, so it has to be deleted by hand here.
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Flagged for deletion, the shaders go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
        return program;
    }
    error = std::string(pass) + " shader program does not link: " +
            info_log(program, glGetProgramiv, glGetProgramInfoLog);
    // This also detaches both shaders, which frees them.
    glDeleteProgram(program);
    return 0;
}

} // namespace engine::gl
