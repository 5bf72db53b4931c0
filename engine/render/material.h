// Material: a shader choice plus named properties, keywords, a render queue and stencil state.
// Renderers share materials until one asks for its own copy (Renderer::material()).
//
// Shaders (by name; unknown names fall back to "Lit" with a warning):
//   "Lit"                 opaque, directional light + hemisphere ambient + shadows (queue 2000)
//   "Unlit"               opaque, colour only (2000)
//   "Lit/Transparent"     alpha-blended lit (3000)
//   "Unlit/Transparent"   alpha-blended colour (3000)
//   "ForceField"          alpha-blended lit with "_DissolveTime" and an edge glow (3000)
//   "Decal"               alpha-blended lit, drawn just above its surface; a soft disc unless
//                         "_MainTex" is set (2500)
//   "Lines"               alpha-blended vertex colour, for line and trail ribbons (3000)
//   "Particles/Alpha"     alpha-blended soft round sprites unless "_MainTex" is set (3000)
//   "Particles/Additive"  additive soft round sprites (3000)
// Properties read by every shader: "_Color" (multiplies vertex colours), "_MainTex",
// "_EmissionColor" (added when the keyword "_EMISSION" is on), "_DissolveTime" (0 shown, 1 gone;
// ForceField), "_Stencil" (the stencil reference, float or int, used by stencilMode).
#pragma once

#include "engine/core/reflect.h"

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class BlendMode : uint8_t { Opaque, Alpha, Additive };

// Standard render queues: lower draws first; 2500 and above are sorted back to front.
namespace render_queue {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kAlphaTest = 2450;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
constexpr int kFirstTransparent = 2500;
}  // namespace render_queue

// What a shader does, fixed per shader name.
struct ShaderInfo {
  std::string_view name;
  uint8_t id;            // index in the shader table, for sorting
  bool lit;              // directional light, ambient and shadows
  BlendMode blend;
  bool zWrite;
  bool cullBack;         // false: both sides drawn
  int queue;             // default render queue
  bool depthOffset;      // pulled towards the camera (decals)
  bool sprite;           // soft round sprite when no texture is set (particles)
  bool dissolve;         // reads "_DissolveTime"
};

// The shader table entry for a name, or null.
const ShaderInfo* FindShader(std::string_view name);

// How a material uses the stencil buffer, with "_Stencil" as the reference value.
enum class StencilMode : uint8_t {
  Off,       // no stencil test or write
  Write,     // always passes and writes the reference (masks)
  Equal,     // draws only where the stencil holds the reference
  NotEqual,  // draws only where it does not
};

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material : public Asset {
 public:
  static constexpr const char* kTypeName = "Material";
  const char* TypeName() const override { return kTypeName; }

  explicit Material(std::string_view shader = "Lit");
  // A new material with the shader and "_Color".
  static MaterialPtr Create(std::string_view shader, const Color& color = Color::White());
  // A copy with the same shader, properties, keywords, queue and stencil.
  MaterialPtr Clone() const;

  // The fields a material file holds: shader, colours, queue and keywords (textures are set in code).
  void Reflect(FieldVisitor& v) override;

  std::string name;

  const ShaderInfo& shader() const { return *shader_; }
  // Switches shader; unknown names keep "Lit" and log a warning.
  void SetShader(std::string_view shaderName);

  // --- properties by name ---
  void SetColor(std::string_view property, const Color& value);
  // The colour, or white when it was never set.
  Color GetColor(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  // The float (an int property is read as a float), or 0 when never set.
  float GetFloat(std::string_view property) const;
  void SetInt(std::string_view property, int value);
  // The int (a float property is rounded), or 0 when never set.
  int GetInt(std::string_view property) const;
  void SetTexture(std::string_view property, TexturePtr texture);
  TexturePtr GetTexture(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

  // --- keywords ---
  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& keywords() const { return keywords_; }

  // --- queue and stencil ---
  // The queue in use: the one set, or the shader's default.
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->queue; }
  // -1 restores the shader's default.
  void SetRenderQueue(int queue) { renderQueue_ = queue; }
  StencilMode stencilMode = StencilMode::Off;

  // --- fast access for the renderer ---
  const Color& color() const { return color_; }
  const Color& emissionColor() const { return emission_; }
  bool emissionEnabled() const { return emissionOn_; }
  float dissolveTime() const { return dissolve_; }
  int stencilReference() const { return int(std::lround(stencil_)); }
  const TexturePtr& mainTexture() const { return mainTex_; }
  // Grows with every change (backends may cache derived state on it).
  uint64_t version() const { return version_; }

 private:
  struct Extra {
    std::string name;
    enum class Kind { Color, Float, Int, Texture } kind;
    Color color;
    float f = 0;
    int i = 0;
    TexturePtr texture;
  };
  Extra* FindExtra(std::string_view name);
  const Extra* FindExtra(std::string_view name) const;
  Extra& EnsureExtra(std::string_view name);

  const ShaderInfo* shader_;
  Color color_ = Color::White();
  Color emission_ = Color::Black();
  float dissolve_ = 0;
  float stencil_ = 0;
  TexturePtr mainTex_;
  uint8_t builtinSet_ = 0;  // which built-in properties were set (HasProperty)
  bool emissionOn_ = false;
  int renderQueue_ = -1;
  std::vector<std::string> keywords_;
  std::vector<Extra> extras_;
  uint64_t version_ = 1;
};

}  // namespace engine
