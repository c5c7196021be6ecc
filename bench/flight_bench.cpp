// A run of the level: headless speed as a multiple of real time, and one level physics step
// (behaviours' steps, the engine's step, contact notices) against a bare engine step of the same
// bodies copied into a world of their own. Prints the ratios.
#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "player/AutoPilot.h"

namespace soar {
struct EngineWorldAccess {
    static b2World& Of(Physics& physics) { return *physics.world_; }
};
}  // namespace soar

namespace {

using namespace soar;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Resident memory of this process in MiB.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// A world holding copies of every enabled body and fixture of `from`, in their current state.
std::unique_ptr<b2World> CopyWorld(b2World& from) {
    auto copy = std::make_unique<b2World>(from.GetGravity());
    for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
        if (!b->IsEnabled()) continue;
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.gravityScale = b->GetGravityScale();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.awake = b->IsAwake();
        b2Body* c = copy->CreateBody(&d);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.isSensor = f->IsSensor();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            c->CreateFixture(&fd);
        }
        if (d.type == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            c->SetMassData(&md);
        }
    }
    return copy;
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::string data = SOARLOOP_DATA_DIR;
    long frames = argc > 1 ? std::atol(argv[1]) : 6000;
    auto prefs = std::filesystem::temp_directory_path() / "soarloop-bench-run";
    std::vector<std::string> args = {"--headless", "--autoplay", "--frames", std::to_string(frames), "--prefs",
                                     prefs.string()};

    LaunchOptions launch;
    std::string error;
    if (!App::ParseOptions(args, launch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = data;
    o.prefsDir = prefs;
    Random::Seed(11);
    Runtime runtime(o);
    if (!App::Prepare(runtime, launch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    runtime.LoadScene("Level");
    runtime.ApplySceneChange();

    // 1. Headless speed: frames of 1/60 s, drawn only when asked, as fast as they go.
    runtime.Frame(1.0 / 60);
    double startMiB = ResidentMiB();
    auto t0 = Clock::now();
    for (long f = 0; f < frames; ++f) runtime.Frame(1.0 / 60);
    double wall = Seconds(t0);
    double played = frames / 60.0;
    std::printf("headless run: %ld frames (%.0f s of play) in %.2f s: %.1f x real time\n", frames, played, wall,
                played / wall);
    std::printf("memory: %.1f MiB after the level start, %.1f MiB at the end (ratio %.2f)\n", startMiB, ResidentMiB(),
                ResidentMiB() / startMiB);

    // 2. One level physics step against the bare engine step of a copy of the same bodies.
    Scene& scene = runtime.scene();
    // The bot's look-ahead is not part of a level step.
    if (auto* pilot = scene.FindBehaviour<AutoPilot>()) pilot->enabled = false;
    auto bare = CopyWorld(EngineWorldAccess::Of(scene.physics()));
    const int steps = 2000;
    double ours = 0, engine = 0;
    for (int round = 0; round < 3; ++round) {
        t0 = Clock::now();
        for (int i = 0; i < steps; ++i) {
            scene.RunFixedUpdate();
            scene.physics().Step(Time::fixedDeltaTime);
            scene.physics().DeliverContacts();
        }
        ours += Seconds(t0);
        t0 = Clock::now();
        for (int i = 0; i < steps; ++i) bare->Step(Time::fixedDeltaTime, 8, 3);
        engine += Seconds(t0);
    }
    std::printf("level physics step: ours %.2f us, bare engine %.2f us, ratio %.2f (%d bodies, %d fixtures)\n",
                ours / (3 * steps) * 1e6, engine / (3 * steps) * 1e6, ours / engine, scene.physics().bodyCount(),
                scene.physics().fixtureCount());
    return 0;
}
