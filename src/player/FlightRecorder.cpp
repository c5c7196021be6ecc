/*
 * Turns the player's state after a physics step into one JSON object and writes it to the stream
 * as a single line. Without a stream or a player nothing is written and the step number stands
 * still, so the numbers in a trace have no gaps. States are written as text, and the chunk is
 * looked up from the player's x among the live level's chunks.
 */
#include "player/FlightRecorder.h"

#include <nlohmann/json.hpp>

#include "core/GameController.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "platform/Runtime.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"

namespace soar {

namespace {
const char* StateName(PlayerController::PlayerState s) {
    switch (s) {
        case PlayerController::PlayerState::WaitingForStart: return "WaitingForStart";
        case PlayerController::PlayerState::Flying: return "Flying";
        case PlayerController::PlayerState::Awaking: return "Awaking";
    }
    return "?";
}
const char* AnimationName(PlayerController::PlayerAnimation a) {
    // Indexed by the enumerator's value, so the order here must match the order in which
    // PlayerAnimation declares them.
    static const char* names[] = {"Sleeping", "TakingOff", "SidewayTransition", "Flying",
                                  "Gliding",  "Twisting",  "TwistingLeft",      "Dead"};
    int i = static_cast<int>(a);
    return i >= 0 && i < 8 ? names[i] : "?";
}
const char* InputName(PlayerController::InputState s) {
    switch (s) {
        case PlayerController::InputState::None: return "None";
        case PlayerController::InputState::Left: return "Left";
        case PlayerController::InputState::Right: return "Right";
    }
    return "?";
}
// The run's chunk whose stretch along the run holds x, so a crash in a trace names its chunk.
std::string ChunkAt(float x) {
    const LevelController* level = LevelController::instance;
    if (!level) return {};
    for (const Object* c : level->chunks) {
        const TileMap* map = c ? LevelController::ActiveMap(*c) : nullptr;
        if (!map) continue;
        const float from = c->position().x + map->entrancePosition.x;
        // The stretch runs from the entrance to one tile past the exit, end excluded. A chunk at x
        // 20 with its entrance at 0.5, its exit at 9.5 and tiles 1 wide covers 20.5 up to 30.5.
        if (x >= from && x < from + map->exitPosition.x - map->entrancePosition.x + map->tileWidth) return c->name;
    }
    return {};
}
}  // namespace

void FlightRecorder::FixedUpdate() {
    if (!out || !player) return;
    Object& p = player->object();
    Vec2 v = p.body() ? p.body()->velocity() : Vec2{};
    // With no controller given, the scene's own camera supplies the position.
    Vec3 cam = camera ? camera->object().position() : object().scene()->camera().position;
    // The library's default object sorts its keys, so a written line lists them alphabetically and
    // not in this order.
    nlohmann::json line = {
        {"step", step_++},
        {"time", Time::time()},
        {"state", StateName(player->state)},
        {"animation", AnimationName(player->currentAnimation)},
        {"x", p.position().x},
        {"y", p.position().y},
        {"heading", p.rotation()},
        {"vx", v.x},
        {"vy", v.y},
        {"velocityFactor", player->velocityFactor},
        {"boostVelocity", player->boostVelocity},
        {"airFlowAngle", player->airFlowAngle},
        {"airFlowCount", player->airFlowCount},
        {"input", InputName(player->currentInputState)},
        {"cameraX", cam.x},
        {"cameraY", cam.y},
        {"score", GameController::instance ? GameController::instance->doveCollectedInLevel : 0},
        {"chunk", ChunkAt(p.position().x)},
    };
    *out << line.dump() << '\n';
}

}  // namespace soar
