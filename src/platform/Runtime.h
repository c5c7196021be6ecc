#pragma once
// The runtime: frame loop, clocks, scenes by name, and the services the game's behaviours use.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DrawPoses.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/Resources.h"
#include "platform/Scene.h"

union SDL_Event;

namespace soar {

class Audio;
class Graphics;
class Preferences;
class Settings;

struct RuntimeOptions {
    /// No window and no audio device; a fixed frame time; input from a script.
    bool headless = false;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string title = "Soarloop";
    std::filesystem::path dataDir = "data";
    /// Where the preference file lives; empty = the system's save-data folder.
    std::filesystem::path prefsDir;
    /// Seconds a headless frame lasts.
    double fixedFrameTime = 1.0 / 60.0;
    bool audio = true;
    /// Target frame rate of the windowed loop (0 = as fast as vsync allows).
    int targetFrameRate = 60;
};

struct AsyncOperation {
    std::string sceneName;
    bool isDone = false;
};

/// The clocks. Inside a physics step `time()` reads the step's time, as the flight rules expect.
class Time {
public:
    /// Seconds of scene time (scaled) since the scene loaded.
    static float time();
    /// Seconds since launch, unscaled.
    static float realtimeSinceStartup();
    /// This frame's scaled seconds (the step length inside a physics step).
    static float deltaTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static constexpr float fixedDeltaTime = 0.02f;
    static long frameCount();
};

/// The drawn view's size in pixels.
class Screen {
public:
    static int width();
    static int height();
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The live runtime; there is one per process at a time.
    static Runtime& Get();
    static bool Exists();

    const RuntimeOptions& options() const { return options_; }
    Resources& resources() { return *resources_; }
    Input& input() { return input_; }
    Preferences& preferences() { return *preferences_; }
    Settings& settings() { return *settings_; }
    Audio& audio() { return *audio_; }
    bool hasWindow() const;
    /// Why the window or the drawing did not start ("no display" without one); empty when they did.
    const std::string& graphicsError() const;

    // Scenes ------------------------------------------------------------------
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    /// Replaces the scene at the end of this frame.
    void LoadScene(const std::string& name);
    /// Builds the scene while the current one keeps running; it takes over once ready.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    Scene& scene() { return *scene_; }
    /// Ends the frame's pending scene change now (tests and start-up).
    void ApplySceneChange();

    // Frame loop --------------------------------------------------------------
    /// One frame of `realSeconds`: input, physics steps, frame hooks, timers, removals, drawing.
    void Frame(double realSeconds);
    /// Runs frames until quit (or `maxFrames` frames when positive); returns the exit status.
    int Run(long maxFrames = -1);
    /// Called once when Run's frames end. In the browser Run hands the loop to the page and does not
    /// wait for it, so what follows Run in the caller does not see the frames; this does.
    void AtRunEnd(std::function<void()> done) { runEnd_ = std::move(done); }
    /// A failure status stays: a later Quit(0), such as closing the window, does not turn it into success.
    void Quit(int status = 0);
    /// The status Run returns, set without ending the run (a failure the player is shown first).
    void SetExitStatus(int status) { exitStatus_ = status; }
    int exitStatus() const { return exitStatus_; }
    bool quitting() const { return quit_; }
    void SetInputScript(InputScript script);
    /// Writes the frame drawn at `frame` to a PNG file; a negative frame is the last one, written by
    /// FinishScreenshots.
    void RequestScreenshot(long frame, std::filesystem::path file);
    /// At the end of a run: writes the last-frame shots and logs a line for each shot whose frame never
    /// came; returns how many shots failed (those that could not be written included).
    int FinishScreenshots();
    /// Draws the current scene into the view (a headless frame draws only when a screenshot is due).
    /// A scene that has not yet run a frame is not drawn: the view keeps the last picture.
    void Draw();
    /// Draws the current scene and reads it back: what the window shows (`window`), or the view alone.
    bool ReadFrame(bool window, std::vector<std::uint32_t>& pixels, int& width, int& height);
    /// How far the clock is into the next physics step (0–1): how far moving things are drawn from
    /// their second-last step's pose toward their last.
    float stepFraction() const;
    /// `follower` is placed every frame from `leader`'s pose (from the view's, for none), like a shadow:
    /// it is drawn where its leader is drawn.
    void DrawWith(const Object& follower, const Object* leader);
    /// `moved` has no body and is moved by code in the physics step (a tile on its path): it is drawn
    /// between its last two steps' poses, as bodies are, with all it carries.
    void DrawBetweenSteps(Object& moved);
    /// Draws the current scene and writes it to a PNG; false with a log line on failure.
    bool SaveScreenshot(const std::filesystem::path& file);
    void SetFullscreen(bool on);
    /// Frames a second the windowed loop keeps to (0 = as fast as vsync allows); headless frames ignore it.
    int targetFrameRate() const { return options_.targetFrameRate; }
    void setTargetFrameRate(int fps) { options_.targetFrameRate = fps < 0 ? 0 : fps; }
    /// Per-frame times in milliseconds, when recording is on.
    void RecordFrameTimes(bool on) { recordFrameTimes_ = on; }
    const std::vector<float>& frameTimes() const { return frameTimes_; }
    /// Physics steps run in each recorded frame.
    const std::vector<int>& stepsPerFrame() const { return stepsPerFrame_; }
    /// The real time each recorded frame stood for, in milliseconds (the pacing a player sees).
    const std::vector<float>& frameIntervals() const { return frameIntervals_; }

    // Layer pairs that do not collide; kept across scenes.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool LayersCollide(int a, int b) const;

    // Clock internals, read by Time.
    double sceneTime() const { return inFixedStep_ ? fixedTime_ : frameTime_; }
    double realTime() const { return realTime_; }
    double deltaTime() const { return inFixedStep_ ? Time::fixedDeltaTime : delta_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    long frameCount() const { return frameCount_; }
    int screenWidth() const;
    int screenHeight() const;
    /// Pixel size of the off-screen image the game draws into.
    int viewWidth() const;
    int viewHeight() const;

    /// Called by the frame loop when the application goes to the background and back.
    void NotifyApplicationPause(bool paused);

private:
    void ApplyInputScript();
    void ScriptTouch(InputEvent::Kind kind, int id, Vec2 position);
    /// Window pixels from the top-left (or percent of the window) to the game's screen pixels.
    Vec2 WindowToScreen(float x, float y, bool percent) const;
    void PollEvents();
    void SwapToPending();
    void EndScene();
    void BuildPendingScene();
    static int WatchEvents(void* self, SDL_Event* event);

    RuntimeOptions options_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Graphics> graphics_;
    Input input_;
    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> pendingScene_;
    std::string pendingName_;
    std::shared_ptr<AsyncOperation> pendingOp_;
    bool pendingReady_ = false;
    // The old scene's clock when the pending scene was built: what its builder scheduled counts from there.
    double pendingBuiltAt_ = 0;
    bool quit_ = false;
    std::function<void()> runEnd_;
    long maxFrames_ = -1;
    long framesRun_ = 0;
    double lastFrameAt_ = 0;
    static void BrowserFrame(void* self);
    void EndRun();
    bool focusLost_ = false;
    int exitStatus_ = 0;

    double realTime_ = 0;
    double frameTime_ = 0;
    double fixedTime_ = 0;
    double accumulator_ = 0;
    double delta_ = 0;
    float timeScale_ = 1;
    bool inFixedStep_ = false;
    long frameCount_ = 0;
    std::vector<std::vector<bool>> ignoredLayers_;
    DrawPoses drawPoses_;
    // Whether the current scene has run a frame's hooks, and whether any picture was drawn yet.
    bool sceneRan_ = false;
    bool drawnOnce_ = false;

    std::optional<InputScript> script_;
    std::size_t scriptCursor_ = 0;
    int scriptPointer_ = -1;  // the script's touch that drives the primary pointer
    bool scriptMouseHeld_ = false;
    struct Shot {
        long frame;
        std::filesystem::path file;
    };
    std::vector<Shot> shots_;
    int shotFailures_ = 0;
    void WriteShot(const std::filesystem::path& file);
    bool recordFrameTimes_ = false;
    std::vector<float> frameTimes_;
    std::vector<int> stepsPerFrame_;
    std::vector<float> frameIntervals_;
};

}  // namespace soar
