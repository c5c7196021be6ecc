#pragma once
// A bot that flies the bird: every few steps it looks ahead with the flight model and holds the
// keys of the best plan it found. For soak tests and for a look at a whole run.
#include <vector>

#include "platform/Object.h"
#include "player/FlightModel.h"

namespace soar {

class PlayerController;

class AutoPilot : public BehaviourOf<AutoPilot> {
public:
    PlayerController* player = nullptr;
    /// Physics steps between two plans.
    int replanSteps = 6;
    /// How far ahead a plan must reach, in world units along the run.
    float lookAhead = 1.4f;
    int horizonSteps = 90;
    int beamWidth = 24;
    /// World units: a key that waits this near the bird is fetched before the way on.
    float keyReach = 2;

    void FixedUpdate() override;
    /// The flight model's view of the player's state now.
    static FlightState Observe(const PlayerController& player);

private:
    std::vector<Steer> plan_;
    std::size_t cursor_ = 0;
    int sincePlan_ = 0;
};

}  // namespace soar
