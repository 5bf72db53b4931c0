// The one shader source of the GL backend, GLSL ES 3.00 / GLSL 330 alike. The backend prepends
// the #version line for the context it runs on and the #defines of the variant:
//   LIT (light, ambient, shadows), EMISSION, DISSOLVE, SPRITE (soft round particles),
//   SHADOW_CASTER (depth only).
#pragma once

namespace engine::gl {

// Two GLSL strings meant to be linked into one program, so the out names here must keep matching
// the in names of the fragment shader. The vertex stage moves the position to world space once and
// derives the clip position, the shadow map position and the noise coordinate from that same
// value. The fragment stage then builds a colour from tint, vertex colour and texture, and the
// variant's defines add fading, dissolving, light and glow. Locations 0 to 3 fix the attribute
// slots, so vertex buffers have to be bound in that order.
inline constexpr const char* kVertexShader = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowMatrix;

out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadowPos;

void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUV = aUV;
  vColor = aColor;
  vShadowPos = uShadowMatrix * world;
  gl_Position = uViewProj * world;
}
)GLSL";

// Dissolve compares noise with uDissolve * 1.05, so at 1.0 the threshold lies above the noise
// range and the whole surface goes. At 0.5 the threshold is 0.525: pixels below it are discarded
// and the rim glow fades out by 0.605. Untextured sprites keep full alpha to 0.55 of the radius
// and reach zero at the edge. ShadowFactor returns 1, fully lit, outside the map. Back faces flip
// their normal, so two-sided surfaces are lit from the side seen.
inline constexpr const char* kFragmentShader = R"GLSL(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadowPos;

uniform vec4 uColor;
uniform vec4 uEmission;
uniform sampler2D uMainTex;
uniform float uHasTexture;
uniform float uDissolve;
uniform vec3 uLightDir;       // the way the light travels
uniform vec3 uLightColor;     // colour x intensity; zero without a light
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;      // 0 or 1
uniform float uShadowStrength;
uniform float uShadowBias;

#ifndef SHADOW_CASTER
out vec4 fragColor;
#endif

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

// Value noise in 0..1 over world space, for the dissolve pattern.
float Noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(Hash(i + vec3(0, 0, 0)), Hash(i + vec3(1, 0, 0)), f.x),
                 mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
             mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                 mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

float ShadowFactor() {
  vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, vec3(p.xy, p.z - uShadowBias));
}

void main() {
#ifdef SHADOW_CASTER
  return;
#else
  vec4 base = uColor * vColor;
  if (uHasTexture > 0.5) base *= texture(uMainTex, vUV);
#ifdef SPRITE
  if (uHasTexture < 0.5) {
    float d = length(vUV * 2.0 - 1.0);
    base.a *= 1.0 - smoothstep(0.55, 1.0, d);
  }
#endif
#ifdef DISSOLVE
  float n = Noise(vWorld * 3.0);
  if (uDissolve > 0.0 && n < uDissolve * 1.05) discard;
#endif
  vec3 rgb = base.rgb;
#ifdef LIT
  vec3 normal = normalize(vNormal);
  if (!gl_FrontFacing) normal = -normal;
  float direct = max(dot(normal, -uLightDir), 0.0);
  float shadow = mix(1.0, ShadowFactor(), uShadowOn * uShadowStrength);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
  rgb = base.rgb * (ambient + uLightColor * direct * shadow);
#endif
#ifdef EMISSION
  rgb += uEmission.rgb;
#endif
#ifdef DISSOLVE
  if (uDissolve > 0.0) rgb += uColor.rgb * 2.0 * (1.0 - smoothstep(0.0, 0.08, n - uDissolve * 1.05));
#endif
  fragColor = vec4(rgb, base.a);
#endif
}
)GLSL";

}  // namespace engine::gl
