/*
 * Keeps material properties in two stores: built-in ones are plain members with a bit in
 * builtinSet_ once set, and other names become entries in extras_ tagged with a kind. Getters and
 * setters pass the name through BuiltinOf to pick the store, and reading a value as an unsuitable
 * kind gives a default instead of an error. The shader is a pointer into the static kShaders
 * table. Property, keyword and shader changes raise version_, so a holder of an older number can
 * tell that something may have changed.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// The id of each row equals its position. Row 0 is also the shader a material holds before its
// requested name is looked up, so an unknown name in the constructor ends as "Lit".
constexpr std::array<ShaderInfo, 9> kShaders{{
    // name, id, lit, blend, zWrite, cullBack, queue, depthOffset, sprite, dissolve
    {"Lit", 0, true, BlendMode::Opaque, true, true, render_queue::kGeometry, false, false, false},
    {"Unlit", 1, false, BlendMode::Opaque, true, true, render_queue::kGeometry, false, false, false},
    {"Lit/Transparent", 2, true, BlendMode::Alpha, false, true, render_queue::kTransparent, false, false, false},
    {"Unlit/Transparent", 3, false, BlendMode::Alpha, false, true, render_queue::kTransparent, false, false, false},
    {"ForceField", 4, true, BlendMode::Alpha, false, false, render_queue::kTransparent, false, false, true},
    {"Decal", 5, true, BlendMode::Alpha, false, false, render_queue::kFirstTransparent, true, true, false},
    {"Lines", 6, false, BlendMode::Alpha, false, false, render_queue::kTransparent, false, false, false},
    {"Particles/Alpha", 7, false, BlendMode::Alpha, false, false, render_queue::kTransparent, false, true, false},
    {"Particles/Additive", 8, false, BlendMode::Additive, false, false, render_queue::kTransparent, false, true,
     false},
}};

// One bit each, so they combine in builtinSet_: colour and stencil set give 1 | 8 = 9. Zero stays
// free to mean "not built in".
enum Builtin : uint8_t { kColor = 1, kEmission = 2, kDissolve = 4, kStencil = 8, kMainTex = 16 };

// The match is exact: "_color" gives 0 and would be stored as an extra.
uint8_t BuiltinOf(std::string_view p) {
  if (p == "_Color") return kColor;
  if (p == "_EmissionColor") return kEmission;
  if (p == "_DissolveTime") return kDissolve;
  if (p == "_Stencil") return kStencil;
  if (p == "_MainTex") return kMainTex;
  return 0;
}

}  // namespace

// The pointer refers to static data and stays valid for the whole run; an unknown name gives null.
const ShaderInfo* FindShader(std::string_view name) {
  for (const ShaderInfo& s : kShaders)
    if (s.name == name) return &s;
  return nullptr;
}

// shader_ must be filled before SetShader runs, because its warning for an unknown name reads
// shader_->name.
Material::Material(std::string_view shader) : shader_(&kShaders[0]) { SetShader(shader); }

// Going through SetColor marks "_Color" as set, so HasProperty reports it even when the default
// colour was passed.
MaterialPtr Material::Create(std::string_view shader, const Color& color) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor("_Color", color);
  return m;
}

// Members are copied directly, not through the setters, so builtinSet_ keeps telling set
// properties from untouched ones. Texture pointers are copied, not the textures. version_ is not
// carried over: the copy counts its own changes. A new member must be added here by hand.
MaterialPtr Material::Clone() const {
  auto m = std::make_shared<Material>(shader_->name);
  m->SetPath(path());
  m->name = name;
  m->color_ = color_;
  m->emission_ = emission_;
  m->dissolve_ = dissolve_;
  m->stencil_ = stencil_;
  m->mainTex_ = mainTex_;
  m->builtinSet_ = builtinSet_;
  m->emissionOn_ = emissionOn_;
  m->renderQueue_ = renderQueue_;
  m->stencilMode = stencilMode;
  m->keywords_ = keywords_;
  m->extras_ = extras_;
  return m;
}

void Material::SetShader(std::string_view shaderName) {
  if (const ShaderInfo* s = FindShader(shaderName)) {
    shader_ = s;
  } else {
    Log::Warning("Material '{}': unknown shader '{}'; using '{}'", name, shaderName, shader_->name);
  }
  ++version_;
}

Material::Extra* Material::FindExtra(std::string_view n) {
  for (auto& e : extras_)
    if (e.name == n) return &e;
  return nullptr;
}
const Material::Extra* Material::FindExtra(std::string_view n) const {
  for (auto& e : extras_)
    if (e.name == n) return &e;
  return nullptr;
}
// The reference holds only until the next extra is added, since the vector may move. A new entry
// starts as Float 0 and the caller sets its kind; setting an existing name with another kind
// reuses its entry.
Material::Extra& Material::EnsureExtra(std::string_view n) {
  if (Extra* e = FindExtra(n)) return *e;
  extras_.push_back(Extra{std::string(n), Extra::Kind::Float, Color::White(), 0, 0, nullptr});
  return extras_.back();
}

void Material::SetColor(std::string_view p, const Color& v) {
  ++version_;
  switch (BuiltinOf(p)) {
    case kColor: color_ = v; break;
    case kEmission: emission_ = v; break;
    // Extras have no bit in builtinSet_, so this branch returns before the line that sets one.
    case 0: {
      Extra& e = EnsureExtra(p);
      e.kind = Extra::Kind::Color;
      e.color = v;
      return;
    }
    default: Log::Warning("Material '{}': property '{}' is not a colour", name, p); return;
  }
  builtinSet_ |= BuiltinOf(p);
}

Color Material::GetColor(std::string_view p) const {
  switch (BuiltinOf(p)) {
    case kColor: return color_;
    case kEmission: return emission_;
    default: break;
  }
  // Built-in names never enter extras_, so asking for "_Stencil" as a colour finds nothing here
  // and gives white.
  const Extra* e = FindExtra(p);
  return e && e->kind == Extra::Kind::Color ? e->color : Color::White();
}

void Material::SetFloat(std::string_view p, float v) {
  ++version_;
  switch (BuiltinOf(p)) {
    case kDissolve: dissolve_ = v; break;
    case kStencil: stencil_ = v; break;
    case 0: {
      Extra& e = EnsureExtra(p);
      e.kind = Extra::Kind::Float;
      e.f = v;
      return;
    }
    default: Log::Warning("Material '{}': property '{}' is not a number", name, p); return;
  }
  builtinSet_ |= BuiltinOf(p);
}

float Material::GetFloat(std::string_view p) const {
  switch (BuiltinOf(p)) {
    case kDissolve: return dissolve_;
    case kStencil: return stencil_;
    default: break;
  }
  const Extra* e = FindExtra(p);
  if (!e) return 0;
  if (e->kind == Extra::Kind::Float) return e->f;
  // An extra stored as Int reads as a number too; colours and textures give 0.
  if (e->kind == Extra::Kind::Int) return float(e->i);
  return 0;
}

void Material::SetInt(std::string_view p, int v) {
  if (BuiltinOf(p) != 0) {  // built-in numbers are stored as floats, as shaders read them
    // SetFloat raises version_ itself, hence the return before the increment below.
    SetFloat(p, float(v));
    return;
  }
  ++version_;
  Extra& e = EnsureExtra(p);
  e.kind = Extra::Kind::Int;
  e.i = v;
}

int Material::GetInt(std::string_view p) const {
  // An Int extra is returned exactly, without the trip through float that would turn 16777217 into
  // 16777216. Everything else is rounded to nearest, halves away from zero: 2.5 gives 3 and -2.5
  // gives -3.
  const Extra* e = BuiltinOf(p) ? nullptr : FindExtra(p);
  if (e && e->kind == Extra::Kind::Int) return e->i;
  return int(std::lround(GetFloat(p)));
}

void Material::SetTexture(std::string_view p, TexturePtr t) {
  ++version_;
  if (BuiltinOf(p) == kMainTex) {
    mainTex_ = std::move(t);
    // A null texture also counts as set.
    builtinSet_ |= kMainTex;
    return;
  }
  if (BuiltinOf(p) != 0) {
    Log::Warning("Material '{}': property '{}' is not a texture", name, p);
    return;
  }
  Extra& e = EnsureExtra(p);
  e.kind = Extra::Kind::Texture;
  e.texture = std::move(t);
}

TexturePtr Material::GetTexture(std::string_view p) const {
  if (BuiltinOf(p) == kMainTex) return mainTex_;
  const Extra* e = FindExtra(p);
  return e && e->kind == Extra::Kind::Texture ? e->texture : nullptr;
}

bool Material::HasProperty(std::string_view p) const {
  if (uint8_t b = BuiltinOf(p)) return (builtinSet_ & b) != 0;
  return FindExtra(p) != nullptr;
}

void Material::EnableKeyword(std::string_view k) {
  // The check keeps each keyword in the list once, however often it is enabled.
  if (!IsKeywordEnabled(k)) keywords_.emplace_back(k);
  // emissionOn_ mirrors the presence of "_EMISSION" in keywords_; both must change together, here
  // and in DisableKeyword.
  if (k == "_EMISSION") emissionOn_ = true;
  ++version_;
}

void Material::DisableKeyword(std::string_view k) {
  std::erase_if(keywords_, [&](const std::string& s) { return s == k; });
  if (k == "_EMISSION") emissionOn_ = false;
  ++version_;
}

bool Material::IsKeywordEnabled(std::string_view k) const {
  return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}

}  // namespace engine

namespace engine {

// Visits local copies of all but the name, then applies them through the setters when loading, so
// the shader name is resolved and version_ rises. The name goes straight into the member first,
// which lets a warning about an unknown shader carry it. After a load, both colours and the
// dissolve time count as set. Textures, stencil values and extras are not visited.
void Material::Reflect(FieldVisitor& v) {
  std::string shaderName(shader_->name);
  Color color = color_;
  Color emission = emission_;
  int queue = renderQueue_;
  float dissolve = dissolve_;
  std::vector<std::string> keywordList = keywords_;
  v.Field("name", name);
  v.Field("shader", shaderName);
  v.Field("color", color);
  v.Field("emissionColor", emission);
  v.Field("dissolveTime", dissolve);
  v.Field("renderQueue", queue);
  v.Field("keywords", keywordList);
  if (!v.IsLoading()) return;
  SetShader(shaderName);
  SetColor("_Color", color);
  SetColor("_EmissionColor", emission);
  SetFloat("_DissolveTime", dissolve);
  SetRenderQueue(queue);
  for (const std::string& k : keywordList) EnableKeyword(k);
}

}  // namespace engine
