#include "platform/Runtime.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_set>

#include "platform/Audio.h"
#include "platform/Graphics.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace soar {

namespace {
Runtime* g_runtime = nullptr;
// A stalled frame runs at most this many physics steps, so the game slows down instead of spiralling.
constexpr int kMaxStepsPerFrame = 8;
constexpr int kLayers = 32;

std::filesystem::path DefaultPrefsDir() {
#ifdef __EMSCRIPTEN__
    // The page mounts the browser's persistent storage here before the game starts.
    return "/saves";
#endif
    char* p = SDL_GetPrefPath("", "soarloop");  // ~/.local/share/soarloop/ on Linux
    if (!p) return std::filesystem::current_path();
    std::filesystem::path dir(p);
    SDL_free(p);
    return dir;
}

std::optional<Key> KeyByName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, Key> names[] = {
        {"left", Key::Left},           {"right", Key::Right}, {"up", Key::Up},
        {"down", Key::Down},           {"space", Key::Space}, {"back", Key::Back},
        {"backspace", Key::Backspace}, {"enter", Key::Enter}};
    for (auto& [n, k] : names)
        if (name == n) return k;
    return std::nullopt;
}
}  // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().wakeTime = Runtime::Get().sceneTime() + seconds;
}

float Time::time() { return static_cast<float>(Runtime::Get().sceneTime()); }
float Time::realtimeSinceStartup() { return static_cast<float>(Runtime::Get().realTime()); }
float Time::deltaTime() { return static_cast<float>(Runtime::Get().deltaTime()); }
float Time::timeScale() { return Runtime::Get().timeScale(); }
void Time::setTimeScale(float s) { Runtime::Get().setTimeScale(s); }
long Time::frameCount() { return Runtime::Get().frameCount(); }
int Screen::width() { return Runtime::Get().screenWidth(); }
int Screen::height() { return Runtime::Get().screenHeight(); }

Runtime& Runtime::Get() { return *g_runtime; }
bool Runtime::Exists() { return g_runtime != nullptr; }

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
    if (g_runtime) Log::Write("runtime: a second runtime replaces the first");
    g_runtime = this;
    ignoredLayers_.assign(kLayers, std::vector<bool>(kLayers, false));
    resources_ = std::make_unique<Resources>(options_.dataDir);
    settings_ = std::make_unique<Settings>();
    graphics_ = std::make_unique<Graphics>(options_.title, options_.width, options_.height, options_.headless,
                                           options_.fullscreen);
    // A window that did not open ends the launch; no sound device is opened for it.
    audio_ = std::make_unique<Audio>(options_.audio && (options_.headless || graphics_->ok()));
    // A window that cannot open is the caller's to report (see graphicsError).
    if (!graphics_->ok() && options_.headless)
        Log::Write("graphics: " + graphics_->error() + "; running without drawing");
    // A window that loses the focus counts as the system's pause notice: a player who switches away
    // comes back to a paused game. Noted here, handed to the behaviours after the frame's events.
    SDL_AddEventWatch(&Runtime::WatchEvents, this);
    std::filesystem::path prefsDir = options_.prefsDir.empty() ? DefaultPrefsDir() : options_.prefsDir;
    std::error_code ec;
    std::filesystem::create_directories(prefsDir, ec);
    preferences_ = std::make_unique<Preferences>(prefsDir / "prefs.json");
    preferences_->Load();
    // A crash saves several things at once; a busy disk must not stop the frame that shows it.
    preferences_->WriteInBackground();
    scene_ = std::make_unique<Scene>(*this, "");
}

Runtime::~Runtime() {
    SDL_DelEventWatch(&Runtime::WatchEvents, this);
    pendingScene_.reset();
    EndScene();
    graphics_.reset();
    resources_.reset();
    audio_.reset();
    if (g_runtime == this) g_runtime = nullptr;
}

const std::string& Runtime::graphicsError() const { return graphics_->error(); }

int Runtime::WatchEvents(void* self, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        static_cast<Runtime*>(self)->focusLost_ = true;
    return 1;
}

bool Runtime::hasWindow() const { return graphics_ && graphics_->ok() && !options_.headless; }

void Runtime::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool Runtime::HasScene(const std::string& name) const { return builders_.count(name) != 0; }

void Runtime::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Write("scenes: no scene named '" + name + "'");
        return;
    }
    pendingName_ = name;
    pendingOp_.reset();
    pendingScene_.reset();
    pendingReady_ = true;
}

std::shared_ptr<AsyncOperation> Runtime::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    if (!HasScene(name)) {
        Log::Write("scenes: no scene named '" + name + "'");
        return op;
    }
    pendingName_ = name;
    pendingOp_ = op;
    pendingScene_.reset();
    pendingReady_ = false;
    return op;
}

void Runtime::BuildPendingScene() {
    pendingBuiltAt_ = sceneTime();
    pendingScene_ = std::make_unique<Scene>(*this, pendingName_);
    builders_[pendingName_](*pendingScene_);
}

void Runtime::EndScene() {
    // Not reset(): that lets go of the pointer before the scene's objects run their OnDestroy.
    delete scene_.get();
    scene_.release();
}

void Runtime::SwapToPending() {
    std::unique_ptr<Scene> next = std::move(pendingScene_);
    // The new scene's clock starts at 0, and so does what its builder scheduled.
    next->ShiftClock(-pendingBuiltAt_);
    // Persistent roots move over; their engine bodies are rebuilt in the new world.
    std::vector<std::unique_ptr<Object>> keep;
    std::unordered_set<const Object*> kept;
    for (std::size_t i = 0; i < scene_->roots_.size();) {
        Object& r = *scene_->roots_[i];
        if (r.persistent_ && !r.destroyed()) {
            std::vector<const Object*> stack{&r};
            while (!stack.empty()) {
                const Object* o = stack.back();
                stack.pop_back();
                kept.insert(o);
                for (auto& c : o->children()) stack.push_back(c.get());
            }
            r.DetachFrom(scene_.get());
            keep.push_back(scene_->TakeRoot(r));
        } else {
            ++i;
        }
    }
    // Their timers, routines and delayed removals keep the time they had left.
    next->TakeScheduled(*scene_, kept, -sceneTime());
    // The old scene ends first, so its objects let go of singletons before the new ones start;
    // it stays the current scene while its objects go.
    EndScene();
    next->AdoptKept(std::move(keep));
    scene_ = std::move(next);
    drawPoses_.Clear();
    sceneRan_ = false;
    frameTime_ = fixedTime_ = 0;
    accumulator_ = 0;
    if (pendingOp_) pendingOp_->isDone = true;
    pendingOp_.reset();
    pendingName_.clear();
    pendingReady_ = false;
    scene_->FlushAwake();
}

void Runtime::ApplySceneChange() {
    if (pendingName_.empty()) return;
    if (!pendingScene_) BuildPendingScene();
    if (pendingReady_) SwapToPending();
    else pendingReady_ = true;  // built this frame; it takes over at the end of the next
}

void Runtime::SetInputScript(InputScript script) {
    script_ = std::move(script);
    scriptCursor_ = 0;
}

namespace {
// Script touches get ids of their own, apart from the device's fingers (0 to 1000000), so that a
// script played in a window adds to what the player does instead of moving their fingers.
constexpr int kScriptTouchBase = 2000000;
constexpr int kScriptMouse = kScriptTouchBase - 1;
}  // namespace

void Runtime::ScriptTouch(InputEvent::Kind kind, int id, Vec2 p) {
    using K = InputEvent::Kind;
    // The script's first finger down is its primary pointer, as on a phone, so a script can press buttons.
    switch (kind) {
        case K::TouchDown:
            input_.TouchDown(id, p);
            if (scriptPointer_ < 0) {
                scriptPointer_ = id;
                input_.PointerDown(p, InputSource::Script);
            }
            break;
        case K::TouchMove:
            input_.TouchMove(id, p);
            if (id == scriptPointer_) input_.PointerMove(p, InputSource::Script);
            break;
        default:
            input_.ReleaseTouch(id);
            if (id == scriptPointer_) {
                scriptPointer_ = -1;
                input_.PointerUp(InputSource::Script);
            }
            break;
    }
}

Vec2 Runtime::WindowToScreen(float x, float y, bool percent) const {
    if (graphics_->ok()) return graphics_->WindowToScreen(x, y, percent);
    int w = screenWidth(), h = screenHeight();
    return percent ? Vec2{x / 100.f * w, h - y / 100.f * h} : Vec2{x, h - y};
}

void Runtime::ApplyInputScript() {
    if (!script_) return;
    auto& events = script_->events;
    while (scriptCursor_ < events.size() && events[scriptCursor_].frame <= frameCount_) {
        const InputEvent& e = events[scriptCursor_++];
        // Scripts give window pixels from the top-left, letterbox and all; the game reads the drawn view.
        Vec2 p = WindowToScreen(e.x, e.y, e.percent);
        using K = InputEvent::Kind;
        switch (e.kind) {
            case K::KeyDown:
            case K::KeyUp:
                if (auto k = KeyByName(e.key)) input_.SetKey(*k, e.kind == K::KeyDown, InputSource::Script);
                break;
            case K::TouchDown:
            case K::TouchMove:
            case K::TouchUp: ScriptTouch(e.kind, kScriptTouchBase + e.touchId, p); break;
            case K::MouseDown:
                if (!scriptMouseHeld_) ScriptTouch(K::TouchDown, kScriptMouse, p);
                scriptMouseHeld_ = true;
                break;
            case K::MouseMove:
                if (scriptMouseHeld_) ScriptTouch(K::TouchMove, kScriptMouse, p);
                else input_.PointerMove(p, InputSource::Script);
                break;
            case K::MouseUp:
                if (scriptMouseHeld_) ScriptTouch(K::TouchUp, kScriptMouse, p);
                scriptMouseHeld_ = false;
                break;
            case K::Text: input_.AddText(e.text); break;
            case K::Quit: Quit(0); break;
        }
    }
}

void Runtime::Frame(double realSeconds) {
    auto started = std::chrono::steady_clock::now();
    ++frameCount_;
    realTime_ += realSeconds;
    input_.BeginFrame();
    if (graphics_->ok() && !graphics_->PollEvents(input_, *this)) Quit(0);
    if (focusLost_) {
        focusLost_ = false;
        NotifyApplicationPause(true);
    }
    ApplyInputScript();

    delta_ = realSeconds * timeScale_;
    frameTime_ += delta_;
    accumulator_ = std::min(accumulator_ + delta_, kMaxStepsPerFrame * static_cast<double>(Time::fixedDeltaTime));

    Scene& s = *scene_;
    s.StartPending();
    int steps = 0;
    // A hair of tolerance so that 60 frames of 1/60 s make exactly 50 steps of 0.02 s.
    while (accumulator_ + 1e-9 >= Time::fixedDeltaTime) {
        inFixedStep_ = true;
        input_.StepSeen();
        drawPoses_.StepStarted(s);
        s.RunFixedUpdate();
        drawPoses_.HooksDone(s);
        s.physics().Step(Time::fixedDeltaTime);
        s.physics().DeliverContacts();
        fixedTime_ += Time::fixedDeltaTime;
        accumulator_ -= Time::fixedDeltaTime;
        drawPoses_.StepEnded(s);
        inFixedStep_ = false;
        s.StartPending();
        ++steps;
    }
    // While time stands still no step is owed a press.
    if (timeScale_ == 0) input_.StepSeen();
    s.StartPending();
    s.RunUpdate();
    sceneRan_ = true;
    s.RunTimers(frameTime_);
    s.FlushAwake();
    s.ApplyDestroys(frameTime_);
    ApplySceneChange();

    graphics_->UploadSprites(*resources_);
    bool shot = std::any_of(shots_.begin(), shots_.end(), [&](const Shot& sh) { return sh.frame == frameCount_; });
    if (hasWindow() || shot) Draw();
    for (auto it = shots_.begin(); it != shots_.end();) {
        if (it->frame == frameCount_) {
            WriteShot(it->file);
            it = shots_.erase(it);
        } else {
            ++it;
        }
    }
    if (recordFrameTimes_) {
        auto ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
        frameTimes_.push_back(ms);
        stepsPerFrame_.push_back(steps);
        frameIntervals_.push_back(static_cast<float>(realSeconds * 1000));
    }
}

void Runtime::EndRun() {
    if (!runEnd_) return;
    auto done = std::move(runEnd_);
    runEnd_ = nullptr;
    done();
}

void Runtime::BrowserFrame(void* self) {
#ifdef __EMSCRIPTEN__
    Runtime& r = *static_cast<Runtime*>(self);
    const double now = emscripten_get_now() / 1000.0;
    const double dt = std::min(now - r.lastFrameAt_, 0.25);
    r.lastFrameAt_ = now;
    r.Frame(dt);
    ++r.framesRun_;
    if (!r.quit_ && (r.maxFrames_ <= 0 || r.framesRun_ < r.maxFrames_)) return;
    emscripten_cancel_main_loop();
    r.EndRun();
    Log::Write("the game has ended");
    // The page shows that the game has ended rather than a frozen picture.
    EM_ASM(if (Module.onGameEnded) Module.onGameEnded($0), r.exitStatus_);
#else
    (void)self;
#endif
}

int Runtime::Run(long maxFrames) {
    graphics_->LoadKeyBindings(*settings_);
    graphics_->LoadVideoSettings(*settings_);
    graphics_->UploadSprites(*resources_);
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: a frame at each of its animation frames. The loop never returns here;
    // the caller's frame (and this runtime in it) stays as it is while the page runs.
    maxFrames_ = maxFrames;
    framesRun_ = 0;
    lastFrameAt_ = emscripten_get_now() / 1000.0;
    emscripten_set_main_loop_arg(&Runtime::BrowserFrame, this, 0, 1);
    return exitStatus_;
#endif
    if (options_.headless) {
        // With a sound device (a recording one, say), frames keep to real time so the mix lines up with play.
        bool paced = audio_->available();
        auto next = std::chrono::steady_clock::now();
        for (long n = 0; !quit_ && (maxFrames <= 0 || n < maxFrames); ++n) {
            Frame(options_.fixedFrameTime);
            if (!paced) continue;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(options_.fixedFrameTime));
            std::this_thread::sleep_until(next);
        }
        EndRun();
        return exitStatus_;
    }
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    auto periodOf = [&] { return options_.targetFrameRate > 0 ? freq / options_.targetFrameRate : 0; };
    Uint64 deadline = last + periodOf();
    for (long n = 0; !quit_ && (maxFrames <= 0 || n < maxFrames); ++n) {
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last) / freq;
        last = now;
        Frame(std::min(dt, 0.25));
        // The game may ask for another rate at any frame.
        Uint64 period = periodOf();
        if (!period) continue;
        // Vsync paces most displays; this keeps the rate where it does not: sleep to just short of the
        // frame's deadline, then yield until it comes, and start over after a stall.
        for (Uint64 t = SDL_GetPerformanceCounter(); t < deadline; t = SDL_GetPerformanceCounter()) {
            Uint64 left = deadline - t;
            if (left * 1000 > freq * 2) SDL_Delay(static_cast<Uint32>(left * 1000 / freq) - 1);
            else SDL_Delay(0);
        }
        Uint64 after = SDL_GetPerformanceCounter();
        deadline = after > deadline + period ? after + period : deadline + period;
    }
    EndRun();
    return exitStatus_;
}

void Runtime::Quit(int status) {
    quit_ = true;
    if (status != 0 || exitStatus_ == 0) exitStatus_ = status;
}

void Runtime::RequestScreenshot(long frame, std::filesystem::path file) { shots_.push_back({frame, std::move(file)}); }

void Runtime::WriteShot(const std::filesystem::path& file) {
    std::string error;
    if (graphics_->SavePng(file, error)) {
        Log::Write("screenshot: " + file.string());
        return;
    }
    Log::Write("screenshot: cannot write " + file.string() + ": " + error);
    ++shotFailures_;
}

int Runtime::FinishScreenshots() {
    bool drawn = false;
    for (const Shot& sh : shots_) {
        if (sh.frame >= 0) {
            Log::Write("screenshot: " + sh.file.string() + " not written: the run ended at frame " +
                       std::to_string(frameCount_) + ", before frame " + std::to_string(sh.frame));
            ++shotFailures_;
            continue;
        }
        // The last frame: the scene as that frame left it.
        if (!drawn) Draw();
        drawn = true;
        WriteShot(sh.file);
    }
    shots_.clear();
    int failures = shotFailures_;
    shotFailures_ = 0;
    return failures;
}

float Runtime::stepFraction() const {
    return static_cast<float>(std::clamp(accumulator_ / Time::fixedDeltaTime, 0.0, 1.0));
}

void Runtime::Draw() {
    // Before its first frame a scene is half-built: nothing has started, its cover is not up yet.
    // The last picture stays until it has run one.
    if (!sceneRan_ && drawnOnce_) return;
    graphics_->UploadSprites(*resources_);
    graphics_->Draw(*scene_, drawPoses_, stepFraction());
    drawnOnce_ = true;
}

void Runtime::DrawWith(const Object& follower, const Object* leader) { drawPoses_.Follow(follower, leader); }
void Runtime::DrawBetweenSteps(Object& moved) { drawPoses_.Stepped(moved); }

bool Runtime::ReadFrame(bool window, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    Draw();
    if (window) return graphics_->ReadWindow(pixels, width, height);
    width = graphics_->viewWidth();
    height = graphics_->viewHeight();
    return graphics_->ReadView(pixels);
}

bool Runtime::SaveScreenshot(const std::filesystem::path& file) {
    Draw();
    std::string error;
    if (graphics_->SavePng(file, error)) return true;
    Log::Write("screenshot: cannot write " + file.string() + ": " + error);
    return false;
}

void Runtime::SetFullscreen(bool on) { graphics_->SetFullscreen(on); }

void Runtime::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= kLayers || b >= kLayers) {
        Log::Write("physics: no collision layer " + std::to_string(a < 0 || a >= kLayers ? a : b));
        return;
    }
    ignoredLayers_[a][b] = ignoredLayers_[b][a] = ignore;
    // Pairs that already touch are judged again too, not only those that meet from now on.
    for (Scene* s : {scene_.get(), pendingScene_.get()})
        if (s) s->physics().Refilter(a, b);
}

bool Runtime::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayers || b >= kLayers) return true;
    return !ignoredLayers_[a][b];
}

int Runtime::screenWidth() const { return graphics_->ok() ? graphics_->drawnWidth() : options_.width; }
int Runtime::screenHeight() const { return graphics_->ok() ? graphics_->drawnHeight() : options_.height; }
int Runtime::viewWidth() const {
    return graphics_->ok() ? graphics_->viewWidth() : options_.width * 240 / std::max(1, options_.height);
}
int Runtime::viewHeight() const { return Graphics::kViewHeight; }

void Runtime::NotifyApplicationPause(bool paused) { scene_->NotifyApplicationPause(paused); }

// Camera --------------------------------------------------------------------

float Camera::aspect() const {
    Runtime& r = Runtime::Get();
    return static_cast<float>(r.screenWidth()) / static_cast<float>(std::max(1, r.screenHeight()));
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const {
    Runtime& r = Runtime::Get();
    float h = static_cast<float>(std::max(1, r.screenHeight()));
    float unitsPerPixel = 2 * orthographicSize / h;
    return {position.x + (screen.x - r.screenWidth() / 2.f) * unitsPerPixel,
            position.y + (screen.y - h / 2.f) * unitsPerPixel};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
    Runtime& r = Runtime::Get();
    float h = static_cast<float>(std::max(1, r.screenHeight()));
    float pixelsPerUnit = h / (2 * orthographicSize);
    return {(world.x - position.x) * pixelsPerUnit + r.screenWidth() / 2.f,
            (world.y - position.y) * pixelsPerUnit + h / 2.f};
}

}  // namespace soar
