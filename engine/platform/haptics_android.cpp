// The Android vibrator service, reached through JNI from the activity SDL runs in. Built only for
// Android; elsewhere CreateAndroidVibrator (haptics.cpp) gives null.
#ifdef __ANDROID__

#include "engine/core/log.h"
#include "engine/platform/haptics.h"

#include <SDL_system.h>
#include <jni.h>

namespace engine {

namespace {

// Clears a pending Java exception; true when there was one.
bool ThrewException(JNIEnv* env, const char* what) {
  // JNI permits very few calls while an exception is pending, so it has to be cleared before the
  // caller goes on.
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  Log::Warning("Haptics: {} threw a Java exception", what);
  return true;
}

// Holds the service through a global reference, because the local one it is built from is deleted
// by CreateAndroidVibrator. A null method id turns the matching call into a no-op, or into "no
// vibrator" for the query.
class AndroidVibrator final : public VibratorDevice {
 public:
  // Takes a global reference to the vibrator service.
  AndroidVibrator(JNIEnv* env, jobject service) : service_(env->NewGlobalRef(service)) {
    jclass type = env->GetObjectClass(service);
    hasVibrator_ = env->GetMethodID(type, "hasVibrator", "()Z");
    vibrateMs_ = env->GetMethodID(type, "vibrate", "(J)V");
    vibratePattern_ = env->GetMethodID(type, "vibrate", "([JI)V");
    ThrewException(env, "looking up the vibrator's methods");
    env->DeleteLocalRef(type);
  }
  ~AndroidVibrator() override {
    // Without an environment for this thread the reference cannot be deleted, so that step is
    // skipped.
    if (JNIEnv* env = Env()) env->DeleteGlobalRef(service_);
  }
  // A copy would delete the same global reference a second time.
  AndroidVibrator(const AndroidVibrator&) = delete;
  AndroidVibrator& operator=(const AndroidVibrator&) = delete;

  const char* name() const override { return "android"; }

  bool HasVibrator() const override {
    JNIEnv* env = Env();
    if (!env || !hasVibrator_) return false;
    bool has = env->CallBooleanMethod(service_, hasVibrator_) == JNI_TRUE;
    // The returned value means nothing if the call threw, so an exception counts as no vibrator.
    return !ThrewException(env, "Vibrator.hasVibrator") && has;
  }

  void Vibrate(int64_t milliseconds) override {
    JNIEnv* env = Env();
    if (!env || !vibrateMs_) return;
    env->CallVoidMethod(service_, vibrateMs_, jlong(milliseconds));
    ThrewException(env, "Vibrator.vibrate(long)");
  }

  void Vibrate(std::span<const int64_t> timingsMs, int repeat) override {
    JNIEnv* env = Env();
    if (!env || !vibratePattern_) return;
    jlongArray pattern = env->NewLongArray(jsize(timingsMs.size()));
    if (!pattern) return;
    std::vector<jlong> values(timingsMs.begin(), timingsMs.end());
    env->SetLongArrayRegion(pattern, 0, jsize(values.size()), values.data());
    env->CallVoidMethod(service_, vibratePattern_, pattern, jint(repeat));
    ThrewException(env, "Vibrator.vibrate(long[], int)");
    // Local references otherwise last until native code returns to Java, so they would pile up
    // over many pulses.
    env->DeleteLocalRef(pattern);
  }

 private:
  // A JNIEnv belongs to one thread, so it is fetched for each call and not stored.
  static JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }

  jobject service_;
  jmethodID hasVibrator_ = nullptr, vibrateMs_ = nullptr, vibratePattern_ = nullptr;
};

}  // namespace

// Asks the activity for its "vibrator" service and wraps it. On null, Haptics::Device falls back
// to a LoggingVibrator.
std::unique_ptr<VibratorDevice> CreateAndroidVibrator() {
  JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  jobject activity = static_cast<jobject>(SDL_AndroidGetActivity());
  if (!env || !activity) {
    Log::Warning("Haptics: no Android activity; pulses are logged instead");
    return nullptr;
  }
  std::unique_ptr<VibratorDevice> device;
  jclass type = env->GetObjectClass(activity);
  jmethodID getSystemService = env->GetMethodID(type, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
  jstring serviceName = env->NewStringUTF("vibrator");
  jobject service = getSystemService ? env->CallObjectMethod(activity, getSystemService, serviceName) : nullptr;
  // The exception test comes first so that it is cleared before the JNI calls below, whatever the
  // service is.
  if (!ThrewException(env, "getSystemService(\"vibrator\")") && service) device = std::make_unique<AndroidVibrator>(env, service);
  else Log::Warning("Haptics: the activity has no vibrator service");
  if (service) env->DeleteLocalRef(service);
  env->DeleteLocalRef(serviceName);
  env->DeleteLocalRef(type);
  // SDL hands out the activity as a local reference that the caller has to delete.
  env->DeleteLocalRef(activity);
  return device;
}

}  // namespace engine

#endif  // __ANDROID__
