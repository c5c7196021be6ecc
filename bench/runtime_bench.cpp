// The runtime layer's own cost: one frame of N sprites and N bodies through our objects against a
// bare SDL_Renderer and Box2D loop doing the same work in the same run; and a frame of the same live
// work with N hidden objects, N waiting removals and N waiting timers against one with none of them.
// Prints the ratios.
#include <SDL.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace {

using namespace soar;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;
constexpr int kSpriteSize = 8;

Vec2 Spot(int i, int n) {
    int side = 1;
    while (side * side < n) ++side;
    return {-2.0f + 4.0f * static_cast<float>(i % side) / side, -1.0f + 2.0f * static_cast<float>(i / side) / side};
}

// Through the runtime layer: objects with a body, a circle collider and a sprite.
double OursPerFrame(int n, int frames) {
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.prefsDir = std::filesystem::temp_directory_path() / "soarloop-bench";
    Runtime runtime(o);
    Sprite s;
    s.name = "ball";
    s.width = s.height = kSpriteSize;
    s.pivotX = s.pivotY = kSpriteSize / 2;
    s.pixels.assign(kSpriteSize * kSpriteSize, 0xff6d958bu);
    const Sprite* sprite = runtime.resources().AddSprite(s);
    runtime.RegisterScene("Bench", [n, sprite](Scene& scene) {
        scene.camera().position = {0, 0, -10};
        Object& walls = scene.CreateObject("walls");
        walls.AddBoxCollider({6, 0.1f}, {0, -1.3f});
        walls.AddBoxCollider({6, 0.1f}, {0, 1.3f});
        walls.AddBoxCollider({0.1f, 3}, {-2.5f, 0});
        walls.AddBoxCollider({0.1f, 3}, {2.5f, 0});
        for (int i = 0; i < n; ++i) {
            Object& b = scene.CreateObject("b");
            Vec2 p = Spot(i, n);
            b.setPosition({p.x, p.y, static_cast<float>(i % 7)});
            auto& body = b.AddBody(BodyType::Dynamic);
            body.setVelocity({0.3f, 0.2f});
            body.setGravityScale(0);
            b.AddCircleCollider(0.01f);
            b.AddSpriteRenderer(sprite);
        }
    });
    runtime.LoadScene("Bench");
    runtime.ApplySceneChange();
    runtime.Frame(kStep);
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) {
        runtime.Frame(kStep);  // one physics step and the frame hooks
        runtime.Draw();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
}

// The same work written straight against SDL and Box2D.
double BarePerFrame(int n, int frames) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 426, 240);
    SDL_Texture* tex =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
    std::vector<Uint32> px(kSpriteSize * kSpriteSize, 0xff6d958bu);
    SDL_UpdateTexture(tex, nullptr, px.data(), kSpriteSize * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);

    b2World world({0, -9.81f});
    b2BodyDef wd;
    b2Body* walls = world.CreateBody(&wd);
    b2PolygonShape box;
    box.SetAsBox(3, 0.05f, {0, -1.3f}, 0);
    walls->CreateFixture(&box, 0);
    box.SetAsBox(3, 0.05f, {0, 1.3f}, 0);
    walls->CreateFixture(&box, 0);
    box.SetAsBox(0.05f, 1.5f, {-2.5f, 0}, 0);
    walls->CreateFixture(&box, 0);
    box.SetAsBox(0.05f, 1.5f, {2.5f, 0}, 0);
    walls->CreateFixture(&box, 0);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < n; ++i) {
        b2BodyDef d;
        d.type = b2_dynamicBody;
        Vec2 p = Spot(i, n);
        d.position = {p.x, p.y};
        d.linearVelocity = {0.3f, 0.2f};
        d.gravityScale = 0;
        d.bullet = true;
        b2Body* b = world.CreateBody(&d);
        b2CircleShape c;
        c.m_radius = 0.01f;
        b->CreateFixture(&c, 1);
        bodies.push_back(b);
    }
    auto frame = [&] {
        world.Step(kStep, 8, 3);
        SDL_SetRenderTarget(r, target);
        SDL_SetRenderDrawColor(r, 139, 149, 109, 255);
        SDL_RenderClear(r);
        for (b2Body* b : bodies) {
            b2Vec2 p = b->GetPosition();
            SDL_FRect dst{p.x * 100 + 213 - 4, 120 - p.y * 100 - 4, kSpriteSize, kSpriteSize};
            SDL_RenderCopyF(r, tex, nullptr, &dst);
        }
        SDL_SetRenderTarget(r, nullptr);
    };
    frame();
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) frame();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
    SDL_DestroyTexture(tex);
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return us;
}

// Makes an effect every frame that goes 0.2 s later, as a flying bird leaves its trail.
struct Emitter : BehaviourOf<Emitter> {
    void Update() override {
        Scene& s = *object().scene();
        Object& e = s.CreateObject("effect");
        e.AddBehaviour<Emitter>().enabled = false;
        s.Destroy(e, 0.2f);
    }
};

// Does nothing; its hooks still cost a walk that visits it.
struct Idle : BehaviourOf<Idle> {
    void Update() override {}
    void FixedUpdate() override {}
};

// The live work of `Emitter` and 20 idle objects, beside `waiting` hidden objects with a behaviour,
// `waiting` removals and `waiting` timers far off.
double WaitingPerFrame(int waiting, int frames) {
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.prefsDir = std::filesystem::temp_directory_path() / "soarloop-bench";
    Runtime runtime(o);
    runtime.RegisterScene("Bench", [waiting](Scene& scene) {
        scene.CreateObject("emitter").AddBehaviour<Emitter>();
        for (int i = 0; i < 20; ++i) scene.CreateObject("idle").AddBehaviour<Idle>();
        for (int i = 0; i < waiting; ++i) {
            Object& hidden = scene.CreateObject("hidden");
            hidden.AddBehaviour<Idle>();
            hidden.SetActive(false);
            scene.Destroy(scene.CreateObject("later"), 1e6f);
            scene.Invoke(nullptr, 1e6f, [] {});
        }
    });
    runtime.LoadScene("Bench");
    runtime.ApplySceneChange();
    // Warm: the effects' removals are due every frame from here on.
    for (int f = 0; f < 60; ++f) runtime.Frame(1 / 60.0);
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) runtime.Frame(1 / 60.0);
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    soar::Log::SetQuiet(true);
    int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::printf("%8s %14s %14s %8s\n", "N", "ours us/frame", "bare us/frame", "ratio");
    for (int n : {100, 1000, 10000}) {
        int frames = std::max(5, 3000 * scale / n);
        double bare = BarePerFrame(n, frames);
        double ours = OursPerFrame(n, frames);
        std::printf("%8d %14.1f %14.1f %8.2f\n", n, ours, bare, ours / bare);
    }
    std::printf("\n%8s %14s %14s %8s\n", "waiting", "us/frame", "none waiting", "ratio");
    const int frames = 3000 * scale;
    // The baseline twice, and the faster: the first run of a process pays for its warm-up.
    const double none = std::min(WaitingPerFrame(0, frames), (WaitingPerFrame(0, frames)));
    for (int n : {1000, 10000}) {
        double with = WaitingPerFrame(n, frames);
        std::printf("%8d %14.2f %14.2f %8.2f\n", n, with, none, with / none);
    }
    return 0;
}
