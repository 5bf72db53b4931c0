#include "app/run.h"

#include "app/boot.h"
#include "app/soak.h"
#include "engine/core/engine.h"
#include "engine/data/asset_store.h"
#include "engine/physics/physics_system.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/platform/kv_store.h"
#include "src/game/game_manager.h"
#include "src/game/game_types.h"
#include "src/game/level_assets.h"
#include "src/game/level_validator.h"
#include "src/game/layer_manager.h"
#include "src/meshes/mesh_assets.h"
#include "src/objects/flat_world.h"
#include "src/game/player_data.h"
#include "src/player/scripted_aim.h"
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform_system.h"
#include "engine/platform/window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/ui/ui_system.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/canvas_controller.h"

#include <nlohmann/json.hpp>
// The authoring tools join the developers' executable only (app/CMakeLists.txt).
#if defined(TRICKSHOT_AUTHORING_TOOLS)
#include "app/solver/solve_mode.h"
#include "app/test_scene.h"
#endif
#if defined(TRICKSHOT_EDITOR)
#include "app/editor/edit_mode.h"
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

namespace trickshot {

using namespace engine;

namespace {

using SteadyClock = std::chrono::steady_clock;

// The run report: what happened (identical for the same inputs in every mode) and how long the
// frames took (a measurement, under "timing").
// The first end of a level in the run (a win or a loss) and its frame; later taps on the end
// screens may start another try, so the final state alone does not tell how the first one ended.
struct FirstEnd {
  std::string result;
  int64_t frame = 0;
};

bool WriteReport(const std::string& file, const AppOptions& o, Engine& engine, PlatformSystem& platform,
                 const FirstEnd& firstEnd, const Soak* soak, const std::string& levelFile,
                 int64_t firstFrameDoneNs, int64_t firstFrameCpuNs) {
  nlohmann::json r;
  r["level"] = o.level ? nlohmann::json(*o.level) : nlohmann::json(nullptr);
  // The file of the level the run started, so a result is never read against the wrong level.
  r["levelFile"] = levelFile.empty() ? nlohmann::json(nullptr) : nlohmann::json(levelFile);
  r["funnel"] = o.funnel.empty() ? nlohmann::json(nullptr) : nlohmann::json(o.funnel);
  r["result"] = nullptr;
  r["firstEnd"] = firstEnd.result.empty() ? nlohmann::json(nullptr)
                                          : nlohmann::json{{"result", firstEnd.result}, {"frame", firstEnd.frame}};
  r["stars"] = nullptr;
  r["shotsFired"] = nullptr;
  r["targetsLeft"] = nullptr;
  GameManager* manager = o.testScene ? nullptr : GameManager::Existing();
  if (GameController* c = manager ? manager->gameController.get() : nullptr) {
    static const char* states[] = {"Playing", "Won", "Lost", "IsInSlowMotion"};
    r["result"] = states[int(PlayerData::LevelState())];
    r["stars"] = PlayerData::LevelState() == PlayerData::LevelStateEnum::Won ? nlohmann::json(c->GetAmountOfStars())
                                                                             : nlohmann::json(0);
    r["shotsFired"] = c->bulletMaxCount() - c->bulletCurrentCount();
    r["targetsLeft"] = c->amountOfTargets;
    nlohmann::json progress;
    progress["selectedLevelIdx"] = PlayerData::SelectedLevelIdx();
    progress["UnlockedLevelIdx"] = PlayerData::UnlockedLevelIdx();
    progress["LevelLoopsCount"] = PlayerData::LevelLoopsCount();
    progress["highestLevelPlayed"] = PlayerData::HighestLevelPlayed();
    const int level = o.level ? *o.level : PlayerData::SelectedLevelIdx();
    progress["starsInLevel" + std::to_string(level)] = PlayerData::GetStarsInLevel(level);
    r["progress"] = progress;
  }
  // The screens shown at the end: one panel, popup and overlay at most.
  if (!o.testScene && CanvasController::Existing()) {
    nlohmann::json screens;
    auto shown = [](std::vector<Handle<SceneObject>>& list) {
      for (auto& h : list)
        if (h && h->activeInHierarchy()) return nlohmann::json(h->name());
      return nlohmann::json(nullptr);
    };
    CanvasController* canvas = CanvasController::Existing();
    screens["panel"] = shown(canvas->panels);
    screens["popup"] = shown(canvas->popups);
    screens["overlay"] = shown(canvas->overlays);
    r["screens"] = screens;
  }
  const Clock& clock = engine.clock();
  r["frames"] = clock.frameCount;
  r["physicsSteps"] = clock.physicsStepCount;
  r["simulatedSeconds"] = clock.time;
  nlohmann::json input;
  if (ScriptedInputPlayer* s = platform.script()) {
    const auto& c = s->counts();
    input = {{"presses", c.presses}, {"moves", c.moves},  {"releases", c.releases}, {"backs", c.backs},
             {"aims", c.aims},       {"fires", c.fires}, {"skipped", c.skipped},   {"finished", s->finished()}};
  }
  r["input"] = input;
#if defined(TRICKSHOT_EDITOR)
  if (o.edit) r["editor"] = editor::EditModeReport();
#endif
  // The mission events the publisher SDK received (each went to both of its analytics back ends)
  // and the A/B group played.
  if (!o.testScene) {
    nlohmann::json analytics = nlohmann::json::object();
    for (const auto& [name, count] : SdkSimulator::Get().EventCounts(AnalyticsTarget::Events)) analytics[name] = count;
    r["analytics"] = analytics;
    const NimWrapper* services = NimWrapper::Existing();
    r["abGroup"] = services ? nlohmann::json(ABTestGroupName(services->ActiveTestGroup)) : nlohmann::json(nullptr);
  }
  if (soak) r["soak"] = soak->Report();
#if defined(TRICKSHOT_AUTHORING_TOOLS)
  if (o.testScene)
    r["scene"] = {{"characterYaw", std::round(test_scene::CharacterYaw(engine.scene()) * 1000.0f) / 1000.0f}};
#endif
  const FrameTimer& t = platform.frameTimer();
  r["timing"] = {{"frameMsAverage", t.totalAverageMs()}, {"frameMsMax", t.maxMs()},
                 {"frameMsRecentAverage", t.averageMs()}, {"framesOver16ms", t.framesOver16ms()},
                 {"framesOver33ms", t.framesOver33ms()},  {"budgetMs", 1000.0 / engine.targetFrameRate},
                 // The steady clock (CLOCK_MONOTONIC) when the first interactive frame ended, for
                 // start-up measurements from outside the process.
                 {"firstFrameDoneNs", firstFrameDoneNs},
                 // The CPU time of the whole process (every thread) by then: what start-up cost
                 // on a machine whose other load stretches the wall time.
                 {"firstFrameCpuNs", firstFrameCpuNs}};
  // Every step is checked, the close too: a full disk shows only when the buffer is written.
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    out << r.dump(2) << "\n";
    out.close();
  }
  if (!out) {
    Log::Error("Report '{}' cannot be written{}", file, errno ? fmt::format(": {}", std::strerror(errno)) : "");
    return false;
  }
  return true;
}

}  // namespace

#if defined(TRICKSHOT_AUTHORING_TOOLS)
int RunValidate(const AppOptions& o) {
  if (!o.dataDir.empty()) DataPaths::SetDataDirectory(o.dataDir);
  Engine engine;
  AssetStore assets;
  for (const std::string& root : o.assetRoots) assets.AddRoot(root);
  assets.AddDefaultRoots();
  RegisterGameTypes();
  engine.AddSystem<PhysicsSystem>(engine);
  engine.AddSystem<Physics2DSystem>(engine, FlatWorld::Settings());
  if (PhysicsLayers* layers = PhysicsLayers::Instance()) layers->ApplyToPhysics();
  if (!LayerManager::Instance() || !MeshAssets::Instance() || !LevelAssets::Instance()) {
    Log::Error("The level catalogue, the mesh library or the layer table cannot be loaded");
    return 1;
  }
  LevelValidator validator(assets);
  ValidateScope scope;
  scope.funnel = o.funnel;
  scope.level = o.level;
  // Progress goes with the log, one line per level and per step of a long one.
  scope.progress = [](const std::string& line) { Log::Info("Validating {}", line); };
  if (!o.funnel.empty() || o.level)
    Log::Info("Validating {}{}", o.funnel.empty() ? "every funnel" : "funnel " + o.funnel,
              o.level ? fmt::format(", level {} only", *o.level) : std::string());
  const std::vector<LevelCheck> checks = validator.ValidateAll(scope);
  for (const std::string& line : LevelValidator::Lines(checks)) std::printf("%s\n", line.c_str());
  int problems = 0;
  for (const LevelCheck& c : checks) problems += int(c.problems.size());
  std::fflush(stdout);
  // The tally goes with the log, so every line of the verdict names a level file.
  Log::Info("{} levels checked, {} problems", checks.size(), problems);
  engine.scene().DestroyNonPersistent();
  return LevelValidator::Clean(checks) ? 0 : 1;
}
#endif

int Run(const AppOptions& o, RunObserver* observer) {
#if defined(TRICKSHOT_AUTHORING_TOOLS)
  if (o.validate) return RunValidate(o);
  if (o.solve) return solver::RunSolve(o);
#endif
  if (!o.dataDir.empty()) {
    DataPaths::SetDataDirectory(o.dataDir);
  } else if (o.headless || !o.screenshot.empty() || o.edit) {
    // Test, capture and editing runs leave the player's own data alone unless a data directory
    // is named.
    DataPaths::UseNoDataDirectory();
    Log::Info("Progress is kept in memory for this run (no --data-dir)");
  }
  // Progress reaches the disk from the store's writer thread, so no frame waits for a commit;
  // the run waits for the writer before it ends.
  struct BackgroundStoreWrites {
    BackgroundStoreWrites() { KeyValueStore::Default().SetBackgroundWrites(true); }
    ~BackgroundStoreWrites() { KeyValueStore::Default().SetBackgroundWrites(false); }
  } backgroundStoreWrites;
  // Headless runs play no sound (the null audio back end reads no samples), so their clips are
  // decoded only if something asks for the samples, instead of on worker threads at boot: most of
  // a headless start's CPU time went to decoding sounds nobody hears.
  struct HeadlessSoundDecodes {
    explicit HeadlessSoundDecodes(bool headless) {
      if (headless) AudioClip::SetDecodeOnWorkers(false);
    }
    ~HeadlessSoundDecodes() { AudioClip::SetDecodeOnWorkers(before); }
    bool before = AudioClip::DecodeOnWorkers();
  } headlessSoundDecodes(o.headless);
  if (o.level) Log::Detail("Level {} requested", *o.level);
  if (!o.funnel.empty()) Log::Detail("Funnel '{}' requested", o.funnel);

  // A bad script stops the run before anything starts.
  std::unique_ptr<ScriptedInputPlayer> script;
  if (!o.script.empty()) {
    InputScript parsed;
    std::string error;
    if (!LoadInputScript(o.script, parsed, error)) {
      Log::Error("Scripted input: {}", error);
      return 2;
    }
    script = std::make_unique<ScriptedInputPlayer>(std::move(parsed));
  }

  // The window (and its GL context) must outlive the engine, whose render system frees GL objects.
  std::unique_ptr<Window> window;
  Engine engine;
  engine.targetFrameRate = o.frameRate;
  std::unique_ptr<RenderBackend> backend;
  if (o.headless) {
    backend = std::make_unique<NullRenderBackend>();
    Device::SetUrlOpener([](const std::string& url) {
      Log::Info("OpenURL (headless, not opened): {}", url);
      return true;
    });
  } else {
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.gles = o.gles || wo.gles;
    // Captures are paced by nothing: frames run as fast as they render.
    wo.vsync = o.screenshot.empty();
    window = Window::Create(wo);
    if (!window) return 1;
    backend = GlRenderBackend::Create(window->gles());
    if (!backend) return 1;
  }

  auto& platform = engine.AddSystem<PlatformSystem>(engine, window.get());
  platform.SetHeadlessScreenSize({float(o.width), float(o.height)});
  auto& render = engine.AddSystem<RenderSystem>(std::move(backend));
  // Headless runs draw nothing: no frame is planned.
  render.planning = !o.headless;
  const Vec2 screen = platform.screenSize();
  render.SetTargetSize(int(screen.x), int(screen.y));
  platform.onResize = [&render](const Vec2& s) { render.SetTargetSize(int(s.x), int(s.y)); };
  Device::SetSafeAreaInsets({o.safeLeft, o.safeRight, o.safeTop, o.safeBottom});
  const bool scripted = script != nullptr;
  if (o.testScene) platform.SetScript(std::move(script));

  // The game: the main menu over the saved level, or with --level N straight into level N.
  // --test-scene shows the renderer's test scene instead.
  std::unique_ptr<AssetStore> assets;
  if (!o.testScene) {
    assets = std::make_unique<AssetStore>();
    for (const std::string& root : o.assetRoots) assets->AddRoot(root);
    assets->AddDefaultRoots();
    RegisterGameTypes();
    engine.AddSystem<PhysicsSystem>(engine);
    engine.AddSystem<Physics2DSystem>(engine, FlatWorld::Settings());
    engine.AddSystem<AnimationSystem>();
    engine.AddSystem<UISystem>(engine);
    // Sound on a real device when there is one; headless runs stay silent and deterministic.
    engine.AddSystem<AudioSystem>(o.headless ? std::make_unique<NullAudioBackend>() : CreateDefaultAudioBackend());
    if (!o.funnel.empty()) {
      const std::string funnel = o.funnel;
      LevelAssets::selectedFunnelName = [funnel] { return funnel; };
    }
    // A level the funnel does not have is refused before anything starts.
    const int levelCount = LevelAssets::GetAmountOfLevels();
    if (levelCount == 0) {
      Log::Error("No level could be started: funnel '{}' has no levels (is it in the catalogue?)",
                 LevelAssets::FunnelToUse());
      return 1;
    }
    if (o.level && *o.level >= levelCount) {
      Log::Error("Level {} could not be started: funnel '{}' has {} levels (0..{})", *o.level, LevelAssets::FunnelToUse(),
                 levelCount, levelCount - 1);
      return 2;
    }
    if (o.level) PlayerData::SetSelectedLevelIdx(*o.level);
    const bool straightIn = (o.level || o.soak) && !o.edit;
    engine.RegisterScene("MainScene", [straightIn](Scene&) {
      GameManager* manager = GameManager::Instance();
      if (manager && straightIn) manager->StartLevelMenu();
    });
    std::string serviceError;
    if (!ApplyServiceOptions(o, serviceError)) {
      Log::Error("{}", serviceError);
      return 2;
    }
    // The boot scene loads the main scene once the publisher services are up; the script starts there.
    if (!RunBoot(engine, window.get(), o)) return 1;
    platform.SetScript(std::move(script));
    if (!GameManager::Instance() || !GameManager::Instance()->gameController ||
        !GameManager::Instance()->gameController->GetLevel()) {
      Log::Error("Level {} of funnel {} could not be started", PlayerData::SelectedLevelIdx(), LevelAssets::FunnelToUse());
      return 1;
    }
#if defined(TRICKSHOT_EDITOR)
    if (o.edit) {
      std::string editError;
      if (!editor::StartEditMode(engine, window.get(), o, editError)) {
        Log::Error("The level editor cannot open the level: {}", editError);
        return 1;
      }
    }
#endif
    // "aim" and "fire" in a script go through the same pointer path as a finger.
    if (ScriptedInputPlayer* s = platform.script()) s->SetAimMapper(MakeScriptedAimMapper());
  } else {
#if defined(TRICKSHOT_AUTHORING_TOOLS)
    engine.RegisterScene("TestScene", test_scene::Build);
    if (!engine.LoadSceneNow("TestScene")) return 1;
#endif
  }

  const std::string levelFile = o.testScene ? std::string() : LevelAssets::GetLevelFile(PlayerData::SelectedLevelIdx());
  std::unique_ptr<Soak> soak;
  if (o.soak) soak = std::make_unique<Soak>(*o.soak, o.solutions.empty() ? Soak::DefaultSolutions() : std::filesystem::path(o.solutions));

  // Headless, capture, scripted and soak runs step a fixed frame time, so they replay exactly.
  const bool fixedStep = o.headless || !o.screenshot.empty() || scripted || soak;
  const float fixedSeconds = 1.0f / float(o.frameRate);
  int64_t frameLimit = o.frames ? *o.frames : (o.headless && !scripted && !soak ? 60 : -1);

  if (observer) observer->Started(engine);
  Log::Info("Running {} at {} frames per second{}", o.headless ? "headless" : (o.screenshot.empty() ? "windowed" : "capture"),
            o.frameRate, fixedStep ? " (fixed frame time)" : "");
  auto last = SteadyClock::now();
  auto titleTime = last;
  int64_t titleFrames = 0;
  int exitCode = 0;
  int64_t firstFrameDoneNs = 0, firstFrameCpuNs = 0;
  FirstEnd firstEnd;
  for (int64_t frame = 1; frameLimit < 0 || frame <= frameLimit; ++frame) {
    const auto start = SteadyClock::now();
    const float real = std::chrono::duration<float>(start - last).count();
    last = start;
    engine.RunFrame(fixedStep ? fixedSeconds : (frame == 1 ? fixedSeconds : real));
    if (!o.testScene && firstEnd.result.empty()) {
      const PlayerData::LevelStateEnum state = PlayerData::LevelState();
      if (state == PlayerData::LevelStateEnum::Won || state == PlayerData::LevelStateEnum::Lost)
        firstEnd = {state == PlayerData::LevelStateEnum::Won ? "Won" : "Lost", frame};
    }
    const bool captureNow = !o.screenshot.empty() && frame == frameLimit;
    if (captureNow) {
      int w = 0, h = 0;
      std::vector<uint8_t> pixels;
      if (!render.backend().ReadPixels(w, h, pixels) || !WritePng(o.screenshot, w, h, pixels)) {
        exitCode = 1;
      } else {
        Log::Info("Screenshot of frame {} written to {} ({}x{})", frame, o.screenshot, w, h);
      }
    }
    const double frameSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    platform.frameTimer().AddFrame(frameSeconds);
    if (observer) observer->FrameDone(frame, engine, frameSeconds);
    if (window) window->SwapBuffers();
    if (frame == 1) {
      firstFrameDoneNs = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
      timespec cpu{};
      if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) firstFrameCpuNs = int64_t(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    }
    if (engine.quitRequested()) break;
    if (soak && !soak->AfterFrame(platform, frame)) break;
    // A scripted run without --frames ends one frame after its script does, in every mode.
    if (scripted && !o.frames && frameLimit < 0 && platform.script()->finished()) frameLimit = frame + 1;
    if (window && o.screenshot.empty()) {
      // The rate shown is frames per second of wall time, pacing included; the milliseconds are
      // the work of a frame.
      ++titleFrames;
      if (const double elapsed = std::chrono::duration<double>(start - titleTime).count(); elapsed > 1.0) {
        const FrameTimer& t = platform.frameTimer();
        window->SetTitle(fmt::format("Trickshot  {:.0f} fps  {:.1f} ms", double(titleFrames) / elapsed, t.averageMs()));
        titleTime = start;
        titleFrames = 0;
      }
      // Pace to the target when vertical sync does not.
      const auto next = start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / o.frameRate));
      if (SteadyClock::now() < next) std::this_thread::sleep_until(next);
    }
  }
  if (soak) {
    const nlohmann::json s = soak->Report();
    std::printf("soak: %d of %d levels won; memory at start %lld KiB, after the first win %lld KiB, at end %lld KiB%s\n",
                soak->won(), *o.soak, static_cast<long long>(s["memoryStartKiB"].get<int64_t>()),
                static_cast<long long>(s["memoryAfterFirstWinKiB"].get<int64_t>()),
                static_cast<long long>(s["memoryEndKiB"].get<int64_t>()),
                soak->failed() ? ("; " + soak->failure()).c_str() : "");
    std::fflush(stdout);
    if (soak->failed() || soak->won() < *o.soak) exitCode = 1;
  }
  if (!o.report.empty() && !WriteReport(o.report, o, engine, platform, firstEnd, soak.get(), levelFile, firstFrameDoneNs, firstFrameCpuNs))
    exitCode = 1;
  return exitCode;
}

}  // namespace trickshot
