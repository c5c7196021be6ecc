#pragma once
// The level's camera: follows a point ahead of the player every physics step, shakes on impacts,
// and owns the background colour. The scene's camera is drawn from this object's position.
#include <vector>

#include "platform/Object.h"

namespace soar {

class PlayerController;

class CameraController : public BehaviourOf<CameraController> {
public:
    /// A fixed pattern of kicks, one per physics step.
    struct ShakeMovement {
        /// This step's kick.
        Vec3 position;
        std::vector<Vec3> points;
        /// The next kick to play; -1 while no shake runs.
        int currentPoint = -1;
        float amplitude = 0;
    };

    PlayerController* player = nullptr;
    // Authored with the scene; nothing reads them.
    float cameraVelocity = 1;
    float cameraTargetDistance = 0.01f;
    ShakeMovement shake;
    /// The follow move of the last step.
    Vec3 speed;
    // The storm flicker of the third pack.
    float lighteningTime = 0;
    float lighteningDuration = 0;
    int frameCount = 0;
    AudioSource* audio = nullptr;

    void Start() override;
    void FixedUpdate() override;
    /// Keeps the drawn view on this object when something else moved it between steps.
    void Update() override;

    /// Starts a shake of seven kicks unless one is running.
    void Shake();
    /// Background colour by index 0–3; any other value changes nothing.
    void SetBackground(int bg);
    /// Puts the camera over the player.
    void Reset();

private:
    void UpdateStorm();
    void PublishPosition();
};

}  // namespace soar
