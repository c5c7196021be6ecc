#pragma once
// The tiled cover that hides every change of scene: a grid of square tiles over the camera's view,
// all showing the same frame of a covering (FadeIn) or revealing (FadeOut) animation.
#include <memory>
#include <vector>

#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

struct Camera;

class TransitionController : public BehaviourOf<TransitionController> {
public:
    /// FadeIn covers the view; FadeOut reveals it.
    enum class State : int { None = 0, FadeIn = 1, FadeOut = 2 };

    /// The scene's camera; nullptr: the camera of the scene this object belongs to.
    Camera* camera = nullptr;
    /// One cover tile: an object with a sprite renderer.
    std::shared_ptr<Object> transitionTilePrefab;
    SpriteArray inSprites;
    SpriteArray outSprites;
    FrameAnimation transitionIn;
    FrameAnimation transitionOut;
    /// The cover tiles in creation order, row by row from the bottom left.
    std::vector<Object*> tiles;
    int w = 0;
    int h = 0;
    State state = State::None;

    static constexpr float kTileSize = 0.16f;
    static constexpr float kFramesPerSecond = 30;
    /// Depth of the cover, in front of everything the scene draws.
    static constexpr float kDepth = -9.5f;

    /// Ignored unless idle: a request made while a transition runs is dropped, not queued.
    void Fade(State s);
    void Start() override;
    void Update() override;

    /// A transition object with the game's cover frames, for a scene builder.
    static TransitionController& Create(Scene& scene);

private:
    void Follow();
    /// Tells the camera whether the tiles hide the whole view this frame, so that what lies under
    /// them is not drawn.
    void MarkCovered();
    // The frames of the cover that are opaque in every pixel.
    std::vector<const Sprite*> opaque_;
    // Each tile's place relative to the camera, kept at start.
    std::vector<Vec2> offsets_;
    bool built_ = false;
};

}  // namespace soar
