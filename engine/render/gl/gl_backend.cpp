/*
 * Turns frame plans and UI lists into OpenGL calls, caching what it uploads. Execute frees
 * resources of destroyed meshes and textures, uploads the frame's dynamic geometry, fills the
 * shadow map, then draws each camera pass; DrawUi follows with its own program and buffers.
 * Programs, meshes and textures are created on first use and kept in maps inside Impl, where a
 * version number tells when a mesh or texture must be sent again. Since GL state persists between
 * calls, each stage sets what it relies on and restores what would disturb the next clear.
 * Everything here needs the context current on the calling thread.
 */
#include "engine/render/gl/gl_backend.h"

#include "engine/core/log.h"
#include "engine/render/gl/shader_source.h"
#include "engine/render/gl/ui_shader_source.h"
#include "engine/render/texture.h"

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>  // WebGL 2, which is OpenGL ES 3.0
#else
#include <epoxy/gl.h>
#endif
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Bits that select a shader variant. They fill the low 8 bits of the program key, so a new flag
// must stay below 256.
enum VariantFlag : uint32_t { kCaster = 1, kEmission = 2 };

// Reports a GL error left by the frame's drawing. In a browser getError waits for the GPU
// process to finish every command sent so far, which would take the overlap of the game's and
// the GPU's work away every frame; WebGL reports its errors in the page's console instead.
void WarnOnGlError(const char* during) {
#if defined(__EMSCRIPTEN__)
  (void)during;
#else
  // glGetError returns one recorded error and clears it, so this reports at most one per call.
  if (GLenum err = glGetError(); err != GL_NO_ERROR) Log::Warning("GL error 0x{:x} {}", unsigned(err), during);
#endif
}

// A linked program with its uniform locations. A location stays -1 when the variant has no such
// uniform, and GL silently ignores writes to -1, so the drawing code can set uniforms without
// asking which variant it has.
struct Program {
  GLuint id = 0;
  GLint model = -1, viewProj = -1, normalMatrix = -1, shadowMatrix = -1;
  GLint color = -1, emission = -1, mainTex = -1, hasTexture = -1, dissolve = -1;
  GLint lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
  GLint shadowMap = -1, shadowOn = -1, shadowStrength = -1, shadowBias = -1;
  uint64_t passSerial = 0;  // the pass whose uniforms it holds
};

// The GL copy of a mesh. A vao of 0 means nothing has been created yet; version is the mesh
// version last uploaded.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  uint64_t version = 0;
};

struct GpuTexture {
  GLuint id = 0;
  uint64_t version = 0;
};

// Returns 0 on failure with the driver's log in `error`, cut to 2047 characters; the failed shader
// object is already deleted then.
GLuint Compile(GLenum type, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Needs the target vertex array and its vertex buffer bound: each pointer call records the current
// GL_ARRAY_BUFFER in the vertex array. The locations must match the vertex shader's inputs.
void SetupVertexLayout() {
  const GLsizei stride = sizeof(GpuVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  // GL_TRUE maps bytes 0..255 to 0..1. The order R, G, B, A in memory is what PackColor produces
  // on a little-endian machine.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
}

// Has the same binding needs as SetupVertexLayout, but colour sits at location 2 here, not 3. The
// two grouped attributes read across neighbouring fields, so reordering UiVertex would feed wrong
// values without an error.
void SetupUiVertexLayout() {
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);  // shapeLocal and shapeHalfSize are adjacent
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, shapeLocal)));
  glEnableVertexAttribArray(4);  // cornerRadius and mode are adjacent
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, cornerRadius)));
}

// Compiles and links a vertex and fragment shader; 0 and the reason in `error` on failure.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  // The fragment shader is skipped if the vertex shader failed, so `error` keeps the first reason.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
  GLuint id = 0;
  if (vs && fs) {
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id, sizeof log, nullptr, log);
      error = log;
      glDeleteProgram(id);
      id = 0;
    }
  }
  // Safe to repeat on both paths: after a successful link the program keeps the attached shaders
  // alive until it is deleted itself.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return id;
}

}  // namespace

// The GL objects and cached state of one renderer. A GL name of 0 means not created.
struct GlRenderBackend::Impl {
  bool gles = false;
  std::unordered_map<uint32_t, Program> programs;  // key: shader id << 8 | variant flags
  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  // Kept between uploads so that converting a mesh need not allocate each time.
  std::vector<GpuVertex> uploadScratch;
  GLuint dynamicVao = 0, dynamicVbo = 0, dynamicIbo = 0;
  // Allocated buffer sizes in bytes, not the amount in use; they only grow.
  size_t dynamicVboSize = 0, dynamicIboSize = 0;
  GLuint whiteTexture = 0;
  GLuint shadowTexture = 0, shadowFbo = 0;
  int shadowSize = 0;
  uint64_t passSerial = 0;
  int lastWidth = 0, lastHeight = 0;
  // The UI path: its own program and stream buffers.
  GLuint uiProgram = 0;
  GLint uiTransform = -1;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t uiVboSize = 0, uiIboSize = 0;

  // Runs once from Create. The vertex array records the attribute layout and the index buffer, so
  // DrawUi can get both back by binding it alone.
  bool BuildUiProgram() {
    std::string error;
    uiProgram = BuildProgram(std::string(VersionLine()) + gl::kUiVertexShader,
                             std::string(VersionLine()) + gl::kUiFragmentShader, error);
    if (!uiProgram) {
      Log::Error("The UI shader did not build: {}", error);
      return false;
    }
    uiTransform = glGetUniformLocation(uiProgram, "uTransform");
    // glUniform1i writes to the program in use, so this must come before it. The sampler stays on
    // unit 0 from then on.
    glUseProgram(uiProgram);
    glUniform1i(glGetUniformLocation(uiProgram, "uTexture"), 0);
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    SetupUiVertexLayout();
    // Unbinding first stops a later index buffer binding from replacing the one recorded in this
    // vertex array.
    glBindVertexArray(0);
    return true;
  }

  void DrawUi(const UiDrawList& list) {
    if (list.batches.empty() || list.indices.empty()) return;
    glBindVertexArray(uiVao);
    // The vertex array restores the index buffer but not GL_ARRAY_BUFFER, which the uploads below
    // write through.
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const size_t vbytes = list.vertices.size() * sizeof(UiVertex);
    const size_t ibytes = list.indices.size() * sizeof(uint32_t);
    // At least doubles, so steady growth causes few size changes: with 1000 bytes held, a need of
    // 1200 gives 2000, and a need of 5000 gives 5000.
    if (vbytes > uiVboSize) uiVboSize = std::max(vbytes, uiVboSize * 2);
    if (ibytes > uiIboSize) uiIboSize = std::max(ibytes, uiIboSize * 2);
    // Passing null gives the buffer fresh storage, so the driver need not wait for draws still
    // reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVboSize), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), list.vertices.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(uiIboSize), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), list.indices.data());
    glUseProgram(uiProgram);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending does not lower the target's coverage: 0.5 over an
    // opaque pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Batches may test against the scene's depth but leave it unchanged, so they do not hide one
    // another by depth.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    for (const UiBatch& b : list.batches) {
      glViewport(b.viewport[0], b.viewport[1], b.viewport[2], b.viewport[3]);
      if (b.clip) {
        glEnable(GL_SCISSOR_TEST);
        // glScissor rejects a negative size and would keep the previous rectangle; clamping to 0
        // clips everything instead.
        glScissor(b.clipRect[0], b.clipRect[1], std::max(0, b.clipRect[2]), std::max(0, b.clipRect[3]));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      if (b.depthTest) glEnable(GL_DEPTH_TEST);
      else glDisable(GL_DEPTH_TEST);
      glUniformMatrix4fv(uiTransform, 1, GL_FALSE, glm::value_ptr(b.transform));
      // TextureOf may bind a texture itself while uploading, but on a cache hit it binds nothing,
      // so the bind here is needed either way.
      glBindTexture(GL_TEXTURE_2D, TextureOf(b.texture));
      glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(uintptr_t(b.firstIndex) * sizeof(uint32_t)));
    }
    // glClear obeys the scissor and the depth mask; left as they are, they would limit later
    // clears.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    WarnOnGlError("while drawing the UI");
  }

  // GLSL wants #version ahead of other code, so this text must lead each source. The ES variant
  // also sets float precision, for which its fragment shaders have no default.
  const char* VersionLine() const { return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n"; }

  // Finds or builds the variant of a shader; null if it does not build. Shader id 3 with kEmission
  // has the key 3 << 8 | 2 = 770. The returned pointer survives later insertions, since
  // unordered_map does not move its elements, which lets a camera pass hold one while other
  // programs are built.
  Program* GetProgram(const ShaderInfo& shader, uint32_t flags) {
    const uint32_t key = (uint32_t(shader.id) << 8) | flags;
    auto it = programs.find(key);
    // An id of 0 marks a variant that failed before, so it is neither compiled nor logged again
    // each frame.
    if (it != programs.end()) return it->second.id ? &it->second : nullptr;
    std::string defines = VersionLine();
    // A caster leaves out the lighting, sprite, dissolve and emission defines.
    if (flags & kCaster) defines += "#define SHADOW_CASTER 1\n";
    else {
      if (shader.lit) defines += "#define LIT 1\n";
      if (shader.sprite) defines += "#define SPRITE 1\n";
      if (shader.dissolve) defines += "#define DISSOLVE 1\n";
      if (flags & kEmission) defines += "#define EMISSION 1\n";
    }
    Program p;
    std::string error;
    GLuint vs = Compile(GL_VERTEX_SHADER, defines + gl::kVertexShader, error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, defines + gl::kFragmentShader, error) : 0;
    if (vs && fs) {
      p.id = glCreateProgram();
      glAttachShader(p.id, vs);
      glAttachShader(p.id, fs);
      glLinkProgram(p.id);
      GLint ok = 0;
      glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(p.id);
        p.id = 0;
      }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!p.id) {
      Log::Error("Shader '{}' (variant {}) did not build: {}", shader.name, flags, error);
      programs[key] = p;  // remembered as broken: its draws are skipped
      return nullptr;
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.model = loc("uModel");
    p.viewProj = loc("uViewProj");
    p.normalMatrix = loc("uNormalMatrix");
    p.shadowMatrix = loc("uShadowMatrix");
    p.color = loc("uColor");
    p.emission = loc("uEmission");
    p.mainTex = loc("uMainTex");
    p.hasTexture = loc("uHasTexture");
    p.dissolve = loc("uDissolve");
    p.lightDir = loc("uLightDir");
    p.lightColor = loc("uLightColor");
    p.ambientSky = loc("uAmbientSky");
    p.ambientGround = loc("uAmbientGround");
    p.shadowMap = loc("uShadowMap");
    p.shadowOn = loc("uShadowOn");
    p.shadowStrength = loc("uShadowStrength");
    p.shadowBias = loc("uShadowBias");
    // Sampler units are fixed once per program: 0 for the main texture, 1 for the shadow map. This
    // changes the program in use, so callers select theirs after GetProgram returns.
    glUseProgram(p.id);
    glUniform1i(p.mainTex, 0);
    glUniform1i(p.shadowMap, 1);
    return &(programs[key] = p);
  }

  // Returns the mesh's GL copy, sending the data only when it is new or its version differs. After
  // an upload the mesh's vertex array is left bound.
  GpuMesh* Upload(const Mesh& mesh) {
    // Inserts an empty entry for an unknown id, which the vao check then treats as not yet
    // created.
    GpuMesh& g = meshes[mesh.id()];
    if (g.vao && g.version == mesh.version()) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      SetupVertexLayout();
    }
    const size_t n = mesh.vertices().size();
    uploadScratch.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // Attribute lists shorter than the positions are filled in: normals point up, uvs are 0 and
      // colours white.
      uploadScratch[i] = {mesh.vertices()[i], i < mesh.normals().size() ? mesh.normals()[i] : Vec3(0, 1, 0),
                          i < mesh.uvs().size() ? mesh.uvs()[i] : Vec2(0),
                          PackColor(i < mesh.colors().size() ? mesh.colors()[i] : Color::White())};
    }
    // The index buffer binding belongs to the vertex array, so this must precede the index upload;
    // otherwise the indices would land in the buffer of whichever vertex array was bound.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(GpuVertex)), uploadScratch.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.triangles().size() * sizeof(uint32_t)),
                 mesh.triangles().data(), GL_STATIC_DRAW);
    g.indexCount = GLsizei(mesh.triangles().size());
    g.version = mesh.version();
    return &g;
  }

  // Gives the GL texture to sample, uploading it if new or changed. Null or pixel-less textures
  // map to the white texel, which leaves a multiplied colour as it is. An upload binds to the
  // active unit, so callers keep unit 0 active to protect the shadow map on unit 1.
  GLuint TextureOf(const Texture* tex) {
    if (!tex || tex->pixels().empty()) return whiteTexture;
    GpuTexture& g = textures[tex->id()];
    if (g.id && g.version == tex->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex->pixels().data());
    // The mipmap filter below needs a full mip chain; without it the texture would be incomplete
    // and not sample properly. Filter and wrap are applied only on this upload path.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tex->filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->filter ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = tex->version();
    return g.id;
  }

  // Deletes the GL copies of meshes and textures destroyed since the last call. It works from ids,
  // as the objects themselves are gone, and ids that were never uploaded have no entry and are
  // passed over.
  void ReleaseDestroyed() {
    for (uint64_t id : Mesh::TakeDestroyedIds()) {
      auto it = meshes.find(id);
      if (it == meshes.end()) continue;
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      meshes.erase(it);
    }
    for (uint64_t id : Texture::TakeDestroyedIds()) {
      auto it = textures.find(id);
      if (it == textures.end()) continue;
      glDeleteTextures(1, &it->second.id);
      textures.erase(it);
    }
  }

  // Creates the shadow map or changes its size; a call with the current size does nothing. The
  // same texture and framebuffer names are reused, and the default framebuffer is bound on return.
  void EnsureShadowMap(int size) {
    if (shadowTexture && shadowSize == size) return;
    if (!shadowTexture) glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes sampling return the result of comparing a reference depth with the stored one, 1 where
    // the reference is not farther. Linear filtering can then blend neighbouring results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth only, so colour output and reading are switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("Shadow map framebuffer of {}x{} is incomplete; shadows will be missing", size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
  }

  // Sends the geometry that items without a mesh draw from, so it must run before the shadow and
  // camera passes.
  void UploadDynamic(const FramePlan& plan) {
    if (plan.dynamicIndices.empty()) return;
    glBindVertexArray(dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo);
    const size_t vbytes = plan.dynamicVertices.size() * sizeof(GpuVertex);
    const size_t ibytes = plan.dynamicIndices.size() * sizeof(uint32_t);
    // Grow by doubling; re-specify (orphan) each frame so the driver need not wait for the GPU.
    if (vbytes > dynamicVboSize) dynamicVboSize = std::max(vbytes, dynamicVboSize * 2);
    if (ibytes > dynamicIboSize) dynamicIboSize = std::max(ibytes, dynamicIboSize * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dynamicVboSize), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), plan.dynamicVertices.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(dynamicIboSize), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), plan.dynamicIndices.data());
  }

  // Sets each piece of state in both directions, on or off, so that nothing carries over from the
  // material drawn before.
  void ApplyMaterialState(const Material& m) {
    const ShaderInfo& s = m.shader();
    switch (s.blend) {
      case BlendMode::Opaque: glDisable(GL_BLEND); break;
      case BlendMode::Alpha:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        glEnable(GL_BLEND);
        // Adds the source, scaled by its alpha, to what is there, so the result never gets darker.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    }
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    if (s.cullBack) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    if (s.depthOffset) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // The negative offset pulls the surface towards the viewer in depth, so it wins against a
      // surface it lies on.
      glPolygonOffset(-1.0f, -4.0f);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (m.stencilMode == StencilMode::Off) {
      glDisable(GL_STENCIL_TEST);
    } else {
      glEnable(GL_STENCIL_TEST);
      const GLint ref = m.stencilReference();
      switch (m.stencilMode) {
        case StencilMode::Write:
          glStencilFunc(GL_ALWAYS, ref, 0xFF);
          // Stores the reference only where the depth test passes, so hidden parts leave no mark.
          // The Equal and NotEqual modes below read the stencil and keep it unchanged.
          glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
          break;
        case StencilMode::Equal:
          glStencilFunc(GL_EQUAL, ref, 0xFF);
          glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
          break;
        case StencilMode::NotEqual:
          glStencilFunc(GL_NOTEQUAL, ref, 0xFF);
          glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
          break;
        case StencilMode::Off: break;
      }
    }
  }

  // Draws one item, skipping vertex array binds that would change nothing. `boundVao` is the
  // caller's record of the current binding and starts at 0 for each pass. An upload may bind a
  // mesh's vertex array on the way, but always the one this item then draws with.
  void DrawItemGeometry(const DrawItem& item, GLuint& boundVao) {
    if (item.mesh) {
      GpuMesh* g = Upload(*item.mesh);
      if (g->vao != boundVao) glBindVertexArray(boundVao = g->vao);
      glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    } else {
      if (dynamicVao != boundVao) glBindVertexArray(boundVao = dynamicVao);
      // The last argument is a byte offset into the index buffer: firstIndex 300 starts at 300 * 4
      // = 1200.
      glDrawElements(GL_TRIANGLES, GLsizei(item.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(uintptr_t(item.firstIndex) * sizeof(uint32_t)));
    }
  }

  // Fills the shadow map with the casters' depth as seen from the light. One program serves all
  // casters and their materials are not read.
  void ShadowPass(const FramePlan& plan) {
    const ShadowInfo& sh = plan.shadow;
    EnsureShadowMap(sh.size);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, sh.size, sh.size);
    // An enabled scissor would confine the clear below to an old rectangle, and a closed depth
    // mask would stop it altogether.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // open or one-sided meshes still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, so that a lit surface is less likely to shadow
    // itself through rounding.
    glPolygonOffset(1.5f, 2.0f);
    Program* p = GetProgram(*FindShader("Lit"), kCaster);
    if (p) {
      glUseProgram(p->id);
      glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(sh.viewProjection));
      GLuint vao = 0;
      for (uint32_t i = sh.firstItem; i < sh.firstItem + sh.itemCount; ++i) {
        const DrawItem& item = plan.items[i];
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(item.model));
        DrawItemGeometry(item, vao);
      }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Clears the camera's rectangle and draws its items in their given order. The order matters for
  // blending and stencil; grouping equal programs and materials saves state changes, because those
  // are sent only when they differ from the previous item's.
  void CameraPassDraw(const FramePlan& plan, const CameraPass& pass) {
    // Raised before use, so a new program, whose serial is 0, never passes for one that already
    // has this pass's uniforms.
    ++passSerial;
    glViewport(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
    // glClear ignores the viewport but obeys the scissor, so this keeps one camera's clear out of
    // another's part of the target.
    glScissor(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    GLbitfield clear = 0;
    if (pass.clearColor) {
      glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
      clear |= GL_COLOR_BUFFER_BIT;
    }
    if (pass.clearDepth) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // Clears write through these masks, so they are opened first, whatever the last material left.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if (clear) glClear(clear);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    const Mat4 viewProj = pass.projection * pass.view;
    const LightInfo& light = plan.light;
    // Without a light the colour is zero, which removes its contribution without a separate shader
    // variant.
    const Vec3 lightColor = light.present ? Vec3(light.color.r, light.color.g, light.color.b) * light.intensity : Vec3(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    // Back to unit 0, where the texture binds in the loop and in TextureOf belong.
    glActiveTexture(GL_TEXTURE0);

    const Material* lastMaterial = nullptr;
    uint64_t lastMaterialVersion = 0;
    Program* current = nullptr;
    GLuint vao = 0;
    for (uint32_t i = pass.firstItem; i < pass.firstItem + pass.itemCount; ++i) {
      const DrawItem& item = plan.items[i];
      const Material& m = *item.material;
      Program* p = GetProgram(m.shader(), m.emissionEnabled() ? uint32_t(kEmission) : 0u);
      if (!p) continue;
      if (p != current) {
        glUseProgram(p->id);
        current = p;
        // Uniforms live in the program, so after a switch the colours and texture flag must be
        // sent again even for the same material.
        lastMaterial = nullptr;
        if (p->passSerial != passSerial) {  // per-pass uniforms, once per program
          p->passSerial = passSerial;
          glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
          glUniformMatrix4fv(p->shadowMatrix, 1, GL_FALSE, glm::value_ptr(plan.shadow.viewProjection));
          glUniform3fv(p->lightDir, 1, glm::value_ptr(light.direction));
          glUniform3fv(p->lightColor, 1, glm::value_ptr(lightColor));
          glUniform3f(p->ambientSky, light.ambientSky.r, light.ambientSky.g, light.ambientSky.b);
          glUniform3f(p->ambientGround, light.ambientGround.r, light.ambientGround.g, light.ambientGround.b);
          glUniform1f(p->shadowStrength, plan.shadow.strength);
          glUniform1f(p->shadowBias, plan.shadow.bias);
        }
      }
      // The version catches a material that was edited between two of its items; the address alone
      // would miss it.
      if (&m != lastMaterial || m.version() != lastMaterialVersion) {
        lastMaterial = &m;
        lastMaterialVersion = m.version();
        ApplyMaterialState(m);
        const Color& c = m.color();
        glUniform4f(p->color, c.r, c.g, c.b, c.a);
        const Color& e = m.emissionColor();
        glUniform4f(p->emission, e.r, e.g, e.b, e.a);
        glUniform1f(p->dissolve, m.dissolveTime());
        const Texture* tex = m.mainTexture().get();
        glBindTexture(GL_TEXTURE_2D, TextureOf(tex));
        glUniform1f(p->hasTexture, tex && !tex->pixels().empty() ? 1.0f : 0.0f);
      }
      glUniform1f(p->shadowOn, plan.shadow.enabled && item.receiveShadows ? 1.0f : 0.0f);
      glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(item.model));
      // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: a scale
      // of (2, 1, 1) gives the factors (0.5, 1, 1).
      const Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(item.model)));
      glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
      DrawItemGeometry(item, vao);
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
  }
};

// Needs a current context. Checks the version, builds the programs used from the first frame, then
// creates the shared buffers and textures; null with a logged reason on failure.
std::unique_ptr<GlRenderBackend> GlRenderBackend::Create(bool gles) {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Desktop 3.2 is refused while 3.3 and 4.1 pass; for ES a major version of 3 is enough.
  if (major < 3 || (!gles && major == 3 && minor < 3)) {
    Log::Error("The GL context is version {}.{}; the renderer needs {} ", major, minor, gles ? "ES 3.0" : "3.3");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->gles = gles;
  // Build the common programs now so a broken shader shows at start-up, not mid-game.
  if (!impl->GetProgram(*FindShader("Lit"), 0) || !impl->GetProgram(*FindShader("Lit"), kCaster)) {
    Log::Error("The renderer's shaders did not build; see the lines above");
    return nullptr;
  }
  if (!impl->BuildUiProgram()) return nullptr;
  glGenTextures(1, &impl->whiteTexture);
  glBindTexture(GL_TEXTURE_2D, impl->whiteTexture);
  const uint32_t white = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  // The default minifying filter expects mipmaps, which this single texel lacks, so it must be
  // replaced for the texture to be complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenVertexArrays(1, &impl->dynamicVao);
  glGenBuffers(1, &impl->dynamicVbo);
  glGenBuffers(1, &impl->dynamicIbo);
  glBindVertexArray(impl->dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->dynamicVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->dynamicIbo);
  // Recorded once in the dynamic vertex array; later frames replace the buffers' contents but keep
  // their names, so the layout stays valid.
  SetupVertexLayout();
  glBindVertexArray(0);
  impl->EnsureShadowMap(16);  // a valid depth texture is always bound, shadows or not
  glFrontFace(GL_CW);         // our front faces wind clockwise on screen
  glCullFace(GL_BACK);
  Log::Info("Renderer: {} ({})", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return std::unique_ptr<GlRenderBackend>(new GlRenderBackend(std::move(impl)));
}

GlRenderBackend::GlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The context must still be current, so the backend has to go before the window. GL ignores the
// name 0 in these deletes, so objects that were never created need no check.
GlRenderBackend::~GlRenderBackend() {
  Impl& s = *impl_;
  for (auto& [key, p] : s.programs)
    if (p.id) glDeleteProgram(p.id);
  for (auto& [id, m] : s.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [id, t] : s.textures) glDeleteTextures(1, &t.id);
  if (s.uiProgram) glDeleteProgram(s.uiProgram);
  glDeleteVertexArrays(1, &s.uiVao);
  glDeleteBuffers(1, &s.uiVbo);
  glDeleteBuffers(1, &s.uiIbo);
  glDeleteVertexArrays(1, &s.dynamicVao);
  glDeleteBuffers(1, &s.dynamicVbo);
  glDeleteBuffers(1, &s.dynamicIbo);
  glDeleteTextures(1, &s.whiteTexture);
  glDeleteTextures(1, &s.shadowTexture);
  glDeleteFramebuffers(1, &s.shadowFbo);
}

const char* GlRenderBackend::shaderVersion() const { return impl_->gles ? "#version 300 es" : "#version 330 core"; }

// The order is fixed by what each step reads: dynamic geometry must be uploaded before items draw
// from it, and the shadow map filled before cameras sample it. Cameras draw in list order, later
// ones over earlier ones.
void GlRenderBackend::Execute(const FramePlan& plan) {
  Impl& s = *impl_;
  s.ReleaseDestroyed();
  // Remembered for ReadPixels, which gets no plan.
  s.lastWidth = plan.width;
  s.lastHeight = plan.height;
  s.UploadDynamic(plan);
  if (plan.shadow.enabled && plan.shadow.itemCount > 0) s.ShadowPass(plan);
  if (plan.cameras.empty()) {  // nothing looks: show black rather than stale pixels
    glViewport(0, 0, plan.width, plan.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  for (const CameraPass& pass : plan.cameras) s.CameraPassDraw(plan, pass);
  glBindVertexArray(0);
  WarnOnGlError("during the frame");
}

void GlRenderBackend::DrawUi(const UiDrawList& list) { impl_->DrawUi(list); }

// Reads the default framebuffer at the size of the last executed plan. Before the first Execute
// that size is 0 and the result is false; width and height are written even when it fails.
bool GlRenderBackend::ReadPixels(int& width, int& height, std::vector<uint8_t>& rgbaTopDown) {
  Impl& s = *impl_;
  width = s.lastWidth;
  height = s.lastHeight;
  if (width <= 0 || height <= 0) return false;
  // Widening to size_t before multiplying keeps large frames from overflowing int.
  std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  if (glGetError() != GL_NO_ERROR) {
    Log::Error("Reading back the {}x{} frame failed", width, height);
    return false;
  }
  // GL rows run bottom-up; images are stored top-down.
  rgbaTopDown.resize(bottomUp.size());
  // Rows are copied in reverse order: with a height of 3, output row 0 comes from GL row 2.
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(rgbaTopDown.data() + size_t(y) * row, bottomUp.data() + size_t(height - 1 - y) * row, row);
  for (size_t i = 3; i < rgbaTopDown.size(); i += 4) rgbaTopDown[i] = 255;  // the window is opaque
  return true;
}

}  // namespace engine
