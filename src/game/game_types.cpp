/*
 * Hands the engine the game's data asset and component types, one template call per type, and runs
 * the registrations that other modules keep in functions of their own. Each type is passed as a
 * template argument only, so no object is handed over and no result is checked. Content loaders,
 * audio and replay come first, then the types listed one by one, then the UI and the tunable
 * ranges. It belongs before the first load of content that uses these types.
 */
#include "src/game/game_types.h"

#include "src/audio/audio_types.h"
#include "src/meshes/content_loaders.h"
#include "src/replay/replay_controller.h"

#include "engine/data/data_asset.h"
#include "engine/physics/physics_system.h"
#include "src/game/color_styles.h"
#include "src/game/game_settings.h"
#include "src/game/layer_manager.h"
#include "src/game/level.h"
#include "src/game/level_assets.h"
#include "src/objects/base_object.h"
#include "src/objects/arrow.h"
#include "src/objects/button_controller.h"
#include "src/objects/button_object.h"
#include "src/objects/destructible.h"
#include "src/objects/destructible_part.h"
#include "src/objects/bomb.h"
#include "src/objects/collision_relay.h"
#include "src/objects/dynamic_object_controller.h"
#include "src/objects/object_movement_controller_3d.h"
#include "src/objects/trigger_3d.h"
#include "src/objects/flat_proxy.h"
#include "src/objects/object_controller_base.h"
#include "src/objects/object_movement_controller.h"
#include "src/objects/proximity_trigger.h"
#include "src/objects/shield.h"
#include "src/objects/spinning_object.h"
#include "src/objects/switch_pickup.h"
#include "src/characters/attractor_controller.h"
#include "src/meshes/shape_tool.h"
#include "src/characters/character.h"
#include "src/game/game_controller.h"
#include "src/game/game_manager.h"
#include "src/player/bullet.h"
#include "src/player/grenade.h"
#include "src/player/katana.h"
#include "src/player/katana_colliders.h"
#include "src/player/player_controller.h"
#include "src/player/rocket_launcher.h"
#include "src/camera/camera_follow.h"
#include "src/camera/camera_follow_3d.h"
#include "src/game/session_count_tracker.h"
#include "src/services/ab_test_service.h"
#include "src/services/crash_reporter.h"
#include "src/services/loader.h"
#include "src/game/tunable_ranges.h"
#include "src/services/nim_wrapper.h"
#include "src/services/sdk_simulator.h"
#include "src/ui/ui_types.h"

namespace trickshot {

// Keeps no flag of its own, so a second call runs every line again; that stays harmless only while
// each function called here accepts a repeat. A new type needs its header above and one line in
// this list.
void RegisterGameTypes() {
  RegisterContentLoaders();  // materials, physics materials, clips, controllers, models, the mesh library
  RegisterAudioTypes();
  RegisterReplayComponents();
  // Records such as InGameSettings and BulletSetting are members of this asset, not assets
  // themselves, so they have no line here.
  engine::RegisterDataAssetType<GameSettings>();
  engine::RegisterDataAssetType<PhysicsLayers>();
  // Its Reflect is empty: the layer numbers are worked out in Init from the PhysicsLayers table,
  // so this type is of use only together with that one.
  engine::RegisterDataAssetType<LayerManager>();
  engine::RegisterDataAssetType<ColorStyles>();
  engine::RegisterDataAssetType<CurveManager>();
  engine::RegisterDataAssetType<LevelFunnelDataAsset>();
  engine::RegisterDataAssetType<LevelAssets>();
  engine::RegisterDataAssetType<PublisherSdkSettings>();
  engine::RegisterDataAssetType<RateUsData>();
  engine::RegisterComponentType<NimWrapper>();
  engine::RegisterComponentType<NimWRateUsService>();
  engine::RegisterComponentType<NetworkCheck>();
  engine::RegisterComponentType<SessionCountTracker>();
  // A data asset among components: the function called sets the kind, not the place in the list.
  engine::RegisterDataAssetType<ABTestData>();
  engine::RegisterComponentType<ABTest>();
  engine::RegisterComponentType<ABTestHandlerV101>();
  engine::RegisterComponentType<ABTestHandlerV110>();
  engine::RegisterComponentType<AbTestService>();
  engine::RegisterComponentType<Loader>();
  engine::RegisterComponentType<CrashReporter>();
  engine::RegisterComponentType<Level>();
  engine::RegisterComponentType<BaseObject>();
  engine::RegisterComponentType<DynamicObjectController>();
  engine::RegisterComponentType<ObjectMovementController3D>();
  engine::RegisterComponentType<Arrow>();
  engine::RegisterComponentType<Trigger3D>();
  engine::RegisterComponentType<Destructible>();
  engine::RegisterComponentType<DestructiblePart>();
  engine::RegisterComponentType<ButtonController>();
  engine::RegisterComponentType<ButtonObject>();
  engine::RegisterComponentType<ShapeTool>();
  engine::RegisterComponentType<ObjectControllerBase>();
  engine::RegisterComponentType<ObjectMovementController>();
  engine::RegisterComponentType<ProximityTrigger>();
  engine::RegisterComponentType<FlatProxy>();
  engine::RegisterComponentType<Bomb>();
  engine::RegisterComponentType<Shield>();
  engine::RegisterComponentType<SpinningObject>();
  engine::RegisterComponentType<SwitchPickup>();
  engine::RegisterComponentType<AttractorController>();
  engine::RegisterComponentType<CollisionRelay>();
  engine::RegisterComponentType<Character>();
  // CharecterPart, HealthBar and RescueSign have no include named after them; their definitions
  // arrive through other headers above, so an include that seems unused may still be needed.
  engine::RegisterComponentType<CharecterPart>();
  engine::RegisterComponentType<HealthBar>();
  engine::RegisterComponentType<RescueSign>();
  engine::RegisterComponentType<GameController>();
  engine::RegisterComponentType<GameManager>();
  engine::RegisterComponentType<Bullet>();
  engine::RegisterComponentType<PlayerController>();
  engine::RegisterComponentType<Grenade>();
  engine::RegisterComponentType<RocketLauncher>();
  engine::RegisterComponentType<Katana>();
  engine::RegisterComponentType<KatanaColliders>();
  engine::RegisterComponentType<CameraFollow3D>();
  engine::RegisterComponentType<CameraFollow>();
  RegisterUiTypes();
  // These are the bounds noted beside the GameSettings fields. For example, slowMotionMultiplier
  // is held to [0.01, 1], so a stored 0 is brought to 0.01 and the replay cannot freeze.
  RegisterTunableRanges();
}

}  // namespace trickshot
