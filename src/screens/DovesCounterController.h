#pragma once
// The HUD's dove counter: the run's score at the top centre of the view, drawn with digit sprites,
// with a pop on every dove and a blinking marker when the run first passes the best score.
#include <memory>
#include <vector>

#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class CameraController;

class DovesCounterController : public BehaviourOf<DovesCounterController> {
public:
    /// Only its position is read; nullptr: the scene's own camera.
    CameraController* camera = nullptr;
    /// Dark and light digits 0-9 by value.
    SpriteArray numbers;
    SpriteArray numbersLight;
    /// One digit: an object with a sprite renderer.
    std::shared_ptr<Object> figurePrefab;
    /// The best-score marker.
    Object* best = nullptr;
    /// Digit objects, least significant first; grows and never shrinks.
    std::vector<Object*> figures;
    float labelSize = 0;
    float charSize = 0.21f;
    int number = 0;
    /// The best score when the level started.
    int bestScore = 0;
    /// Frames left of the best marker's blinking; negative: idle.
    int bestDisplayCount = -1;
    AudioSource* audio = nullptr;

    static constexpr float kGap = 0.01f;
    static constexpr int kBestFrames = 140;

    void Start() override;
    void Update() override;
    /// Lays out `n` with the dark digits or the light ones, and arms the best marker at one past the best.
    void SetNumberEx(int n, bool dark);
    /// A dove was woken: the new count, light, popped to 130 %.
    void DoveCollected();

    /// The counter of a level scene with the game's digits and marker.
    static DovesCounterController& Create(Scene& scene);

private:
    /// Appends a digit object made from `figurePrefab`; false without one.
    bool AddFigure();
    /// Step 2 of a lay-out: the best marker arms at one past the best score.
    void ArmBest(int n);
    // What the digits were last laid out for: a frame that shows the same count at the same scale
    // finds them as they were and only moves them with the view.
    bool laidLight_ = false;
    Vec3 laidScale_;
    Vec3 laidPosition_;
};

}  // namespace soar
