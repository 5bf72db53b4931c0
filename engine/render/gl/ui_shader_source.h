// The UI shader of the GL backend (GLSL ES 3.00 / GLSL 330 alike; the backend prepends the
// #version line). One program draws every UI vertex mode of engine/render/ui_batch.h, so a batch
// may mix flat colour, sprites, text and procedural rounded shapes.
#pragma once

namespace engine::gl {

inline constexpr const char* kUiVertexShader = R"GLSL(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;   // local xy, half size xy
layout(location = 4) in vec2 aParams;  // corner radius, mode

uniform mat4 uTransform;

out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
flat out float vRadius;
flat out int vMode;

void main() {
  vUV = aUV;
  vColor = aColor;
  vShape = aShape;
  vRadius = aParams.x;
  vMode = int(aParams.y + 0.5);
  gl_Position = uTransform * vec4(aPosition, 0.0, 1.0);
}
)GLSL";

inline constexpr const char* kUiFragmentShader = R"GLSL(
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
flat in float vRadius;
flat in int vMode;

uniform sampler2D uTexture;

out vec4 fragColor;

// Signed distance to a rounded box centred on the origin (negative inside).
float RoundedBox(vec2 p, vec2 halfSize, float radius) {
  vec2 q = abs(p) - halfSize + vec2(radius);
  return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - radius;
}

void main() {
  vec4 color = vColor;
  if (vMode == 1 || vMode == 4) color *= texture(uTexture, vUV);
  if (vMode == 2) {
    float d = texture(uTexture, vUV).r;
    // About one screen pixel of smoothing, whatever the glyph's scale.
    float w = max(fwidth(d) * 0.75, 1e-4);
    color.a *= smoothstep(0.5 - w, 0.5 + w, d);
  }
  if (vMode == 3 || vMode == 4) {
    float r = min(vRadius, min(vShape.z, vShape.w));
    float d = RoundedBox(vShape.xy, vShape.zw, r);
    float w = max(length(fwidth(vShape.xy)) * 0.5, 1e-4);
    color.a *= 1.0 - smoothstep(-w, w, d);
  }
  if (color.a <= 0.0) discard;
  fragColor = color;
}
)GLSL";

}  // namespace engine::gl
