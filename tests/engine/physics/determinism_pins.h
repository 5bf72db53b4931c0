// The pinned results of the determinism scenes, per toolchain. Bullet comes from the system's
// packages and floating-point results may move with the compiler, so a new package or compiler
// would otherwise pass the self-comparing tests unnoticed. When the physics results change, the
// pin test fails and prints the row that matches this build; if the change is meant (a new
// compiler or Bullet package, or a physics change that is meant to move bodies), paste that row
// over the old one (or add it for a new toolchain) and say why in the commit.
#pragma once

#include <LinearMath/btScalar.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine::test {

// What the results may depend on: compiler and version, processor, Bullet version and precision.
inline std::string ToolchainKey() {
  char text[96];
#if defined(__clang__)
  std::snprintf(text, sizeof text, "clang-%d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  std::snprintf(text, sizeof text, "gcc-%d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  std::snprintf(text, sizeof text, "unknown-compiler");
#endif
  std::string key = text;
#if defined(__x86_64__)
  key += " x86_64";
#elif defined(__aarch64__)
  key += " aarch64";
#else
  key += " other-cpu";
#endif
  std::snprintf(text, sizeof text, " bullet-%d.%02d", BT_BULLET_VERSION / 100, BT_BULLET_VERSION % 100);
  key += text;
#if defined(BT_USE_DOUBLE_PRECISION)
  key += "-double";
#endif
  return key;
}

// The build flavour: optimised or not, and the sanitizers.
inline std::string BuildKey() {
#if defined(__OPTIMIZE__)
  std::string key = "optimised";
#else
  std::string key = "unoptimised";
#endif
#if defined(__SANITIZE_ADDRESS__)
  key += "+asan";
#endif
  return key;
}

struct DeterminismResults {
  uint64_t worldHash = 0;      // DeterminismScene after 1,000 steps
  uint64_t componentHash = 0;  // ComponentScene after 1,000 frames
  int64_t pileAsleepStep = 0;  // the step at which every body of PileScene sleeps
  uint64_t pileHash = 0;       // PileScene at that step
  bool operator==(const DeterminismResults&) const = default;
};

struct DeterminismPin {
  const char* toolchain;  // ToolchainKey()
  const char* build;      // BuildKey(), or "any" when every flavour checked gave the same results
  DeterminismResults results;
};

// Each row marked "any" was checked with the release preset (RelWithDebInfo, optimised) and the
// asan preset (Debug, unoptimised, AddressSanitizer and UBSan); they gave the same results. Bullet
// itself is the same prebuilt library in both.
inline constexpr DeterminismPin kDeterminismPins[] = {
    {"gcc-12.2.0 x86_64 bullet-3.24", "any", {0x4f766ce904d489b7ull, 0x7e2d6a21fc76a7ecull, 284, 0xe7be38e9cb23ec96ull}},
};

inline const DeterminismResults* FindPinnedResults(const std::string& toolchain, const std::string& build) {
  for (const DeterminismPin& pin : kDeterminismPins)
    if (toolchain == pin.toolchain && (build == pin.build || std::strcmp(pin.build, "any") == 0))
      return &pin.results;
  return nullptr;
}

// The row that pins `r` for this toolchain, as it is written in kDeterminismPins.
inline std::string PinRow(const std::string& toolchain, const char* build, const DeterminismResults& r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "    {\"%s\", \"%s\", {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, %" PRId64 ", 0x%016" PRIx64 "ull}},",
                toolchain.c_str(), build, r.worldHash, r.componentHash, r.pileAsleepStep, r.pileHash);
  return text;
}

}  // namespace engine::test
