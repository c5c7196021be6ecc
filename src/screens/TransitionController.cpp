#include "screens/TransitionController.h"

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
    built_ = true;
    Follow();
}

void TransitionController::Follow() {
    // The grid rides with the camera, so it covers the view wherever the camera goes.
    Vec3 c = camera ? camera->position : Vec3{};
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
