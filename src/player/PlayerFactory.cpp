#include "player/PlayerFactory.h"

#include "level/LevelController.h"
#include "platform/Runtime.h"
#include "player/BirdController.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"

namespace soar {

PlayerRig BuildPlayerRig(Scene& scene, LevelController& level) {
    PlayerRig rig;
    Object& p = scene.CreateObject("Player");
    p.tag = "Player";
    p.layer = 8;
    auto& body = p.AddBody(BodyType::Dynamic);
    body.fixedRotation = true;
    body.setGravityScale(0);
    p.AddCircleCollider(0.05f);
    p.AddSpriteRenderer(Runtime::Get().resources().GetSprite("player_flying_0"));
    rig.playerObject = &p;
    rig.player = &p.AddBehaviour<PlayerController>();
    rig.player->level = &level;
    Object& cam = scene.CreateObject("Camera");
    rig.cameraObject = &cam;
    rig.camera = &cam.AddBehaviour<CameraController>();
    rig.camera->player = rig.player;
    return rig;
}

std::unique_ptr<Object> MakeFollowerTemplate(const std::string& bird) {
    auto o = std::make_unique<Object>(bird);
    o->layer = 10;
    auto& body = o->AddBody(BodyType::Dynamic);
    body.setGravityScale(0);
    o->AddCircleCollider(0.05f);
    o->AddSpriteRenderer(Runtime::Get().resources().GetSprite((bird == "doves" ? std::string("dove") : bird) + "_idle_0"));
    o->AddBehaviour<BirdController>();
    return o;
}

bool AttachTileBehaviour(Object&, const std::string&) { return false; }

}  // namespace soar
