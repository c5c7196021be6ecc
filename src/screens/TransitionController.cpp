#include "screens/TransitionController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Runtime.h"

namespace soar {

void TransitionController::Fade(State s) {
    if (state != State::None || s == State::None) return;
    state = s;
    if (s == State::FadeOut) transitionOut.Reset();
    else transitionIn.Reset();
}

void TransitionController::Start() {
    // Real time, so the cover also plays while the game's time is stopped.
    transitionIn.Init(inSprites, kFramesPerSecond, false, true);
    transitionOut.Init(outSprites, kFramesPerSecond, false, true);
    if (!camera) camera = &object().scene()->camera();

    float s = camera->orthographicSize;
    h = static_cast<int>(s / kTileSize * 2) + 4;
    int sw = Screen::width(), sh = Screen::height();
    w = sh > 0 ? h * sw / sh : h;
    Scene& scene = *object().scene();
    tiles.reserve(static_cast<std::size_t>(w) * h);
    offsets_.reserve(tiles.capacity());
    for (int i = 0; i < w * h; ++i) {
        Vec2 at{(i % w) * kTileSize - w * kTileSize * 0.5f, (i / w) * kTileSize - h * kTileSize * 0.5f};
        Object* tile;
        if (transitionTilePrefab) {
            tile = &scene.Instantiate(*transitionTilePrefab);
        } else {
            tile = &scene.CreateObject("TransitionTile");
            tile->AddSpriteRenderer();
        }
        if (SpriteRenderer* r = tile->renderer()) r->enabled = false;
        tiles.push_back(tile);
        offsets_.push_back(at);
    }
    // A frame hides what is beneath when it fills its whole square and no pixel of it lets anything through.
    const auto opaque = [](const Sprite& f) {
        return f.width >= kTileSize * kPixelsPerUnit && f.height >= kTileSize * kPixelsPerUnit && !f.pixels.empty() &&
               std::all_of(f.pixels.begin(), f.pixels.end(), [](std::uint32_t px) { return (px >> 24) == 0xff; });
    };
    for (const SpriteArray* frames : {&inSprites, &outSprites})
        for (const Sprite* sprite : *frames)
            if (sprite && opaque(*sprite)) opaque_.push_back(sprite);
    built_ = true;
    Follow();
}

void TransitionController::MarkCovered() {
    if (!camera) return;
    camera->coverDepth = std::numeric_limits<float>::infinity();
    if (tiles.empty()) return;
    const SpriteRenderer* first = tiles.front()->renderer();
    const Sprite* sprite = first ? first->sprite : nullptr;
    if (!sprite || std::find(opaque_.begin(), opaque_.end(), sprite) == opaque_.end()) return;
    for (Object* t : tiles) {
        const SpriteRenderer* r = t->renderer();
        if (!r || !r->enabled || r->sprite != sprite || r->color.a < 1 || !t->activeInHierarchy()) return;
    }
    // The grid is whole, every tile the same opaque frame: from its first tile's corner to its last's.
    Vec2 lo, hi, a, b;
    first->Bounds(lo, hi);
    tiles.back()->renderer()->Bounds(a, b);
    camera->coverMin = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
    camera->coverMax = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
    camera->coverDepth = kDepth;
}

void TransitionController::Follow() {
    // The grid rides with the camera, so it covers the view wherever the camera goes: on whole
    // pixels, so that neighbouring tiles never round apart and leave a seam the scene shows through.
    Vec3 c = camera ? camera->position : Vec3{};
    c.x = std::round(c.x * kPixelsPerUnit) / kPixelsPerUnit;
    c.y = std::round(c.y * kPixelsPerUnit) / kPixelsPerUnit;
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tiles[i]->setPosition({c.x + offsets_[i].x, c.y + offsets_[i].y, kDepth});
}

void TransitionController::Update() {
    if (!built_) return;
    if (state == State::FadeIn) {
        transitionIn.UpdateAnimation();
        bool done = transitionIn.IsFinished();
        int n = static_cast<int>(inSprites.size());
        for (Object* t : tiles) {
            SpriteRenderer* r = t->renderer();
            if (!r || n == 0) continue;
            r->enabled = true;
            r->sprite = inSprites[done ? n - 1 : std::min(transitionIn.getIndex(), n - 1)];
        }
        if (done) state = State::None;
    } else if (state == State::FadeOut) {
        transitionOut.UpdateAnimation();
        bool done = transitionOut.IsFinished();
        int n = static_cast<int>(outSprites.size());
        for (Object* t : tiles) {
            SpriteRenderer* r = t->renderer();
            if (!r) continue;
            r->enabled = !done && n > 0;
            if (r->enabled) r->sprite = outSprites[std::min(transitionOut.getIndex(), n - 1)];
        }
        if (done) state = State::None;
    }
    // After a cover the tiles stay up until the scene is replaced, still over the view.
    if (!tiles.empty() && tiles.front()->renderer() && tiles.front()->renderer()->enabled) Follow();
    MarkCovered();
}

TransitionController& TransitionController::Create(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    auto& t = scene.CreateObject("Transition").AddBehaviour<TransitionController>();
    t.camera = &scene.camera();
    auto tile = std::make_shared<Object>("TransitionTile");
    tile->AddSpriteRenderer(res.GetSprite("cover_in_0"));
    t.transitionTilePrefab = tile;
    t.inSprites = res.GetSprites("cover_in");
    t.outSprites = res.GetSprites("cover_out");
    return t;
}

}  // namespace soar
