/*
 * Turns the pad into a bed or a chair by the player's start angle and plays its disappearance when
 * the player stops waiting. SetUpTile fills the sprite arrays and makes the child templates, Awake
 * points at this copy's own children, and Start relies on both when it picks the art and makes the
 * sheet copies. Update compares the player's state with the one it saw last to catch the take-off,
 * and Reset puts that memory back so the sequence can play again.
 */
#include "player/StartController.h"

#include "core/GameController.h"
#include "level/LevelController.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/Sfx.h"

namespace soar {

namespace {
constexpr Vec3 kSheetDepth{0, 0, -2};
// Added to the sheet's position, not the pad's: a pad at z 0 has its sheet at -2 in front and the
// shadow at 2 behind.
constexpr Vec3 kSheetShadowOffset{0.08f, -0.08f, 4};
}  // namespace

void StartController::SetUpTile() {
    Resources& res = Runtime::Get().resources();
    Object& tile = object();
    idleAnimSprites = res.GetSprites("chair_idle");
    disapearingAnimSprites = res.GetSprites("chair_disappearing");
    bedIdleAnimSprites = res.GetSprites("bed_idle");
    bedDisapearingAnimSprites = res.GetSprites("bed_disappearing");
    cloudSprites = res.GetSprites("dust_cloud");
    if (!tile.renderer()) tile.AddSpriteRenderer();

    // Drawn only once the take-off starts it.
    Object& c = tile.CreateChild("cloud");
    c.AddSpriteRenderer();
    cloud = &c;

    // The sheet's body only ever moves its copies, which are roots; the template rides along unseen.
    auto sheetTemplate = std::make_unique<Object>("sheet");
    sheetTemplate->AddSpriteRenderer(res.GetSprite("sheet"));
    auto& body = sheetTemplate->AddBody(BodyType::Dynamic);
    body.setGravityScale(0);
    body.mass = 1;
    // Enough drag that the push carries the sheet about a cell before it settles.
    body.linearDrag = 1.5f;
    sheetTemplate->SetActive(false);
    sheetPrefab = &tile.AddChild(std::move(sheetTemplate));

    Object& shadow = tile.CreateChild("sheet_shadow");
    shadow.AddSpriteRenderer(res.GetSprite("sheet_shadow"));
    shadow.SetActive(false);
    sheetShadowPrefab = &shadow;
}

void StartController::Awake() {
    // A copy of the pad looks up its own children, not the template's.
    if (Object* c = object().FindChild("cloud")) cloud = c;
    if (Object* s = object().FindChild("sheet")) sheetPrefab = s;
    if (Object* s = object().FindChild("sheet_shadow")) sheetShadowPrefab = s;
}

void StartController::Start() {
    PlayerController* player = LevelController::getPlayer();
    float angle = player ? player->GetStartAngle() : 0;
    Vec3 cloudOffset;
    // Only exactly 90 or -90 gives a bed; any other angle, or no player, gives the chair.
    if (angle == 90 || angle == -90) {
        type = angle == 90 ? StartType::Right : StartType::Left;
        idle.Init(bedIdleAnimSprites, 6, true);
        disapearing.Init(bedDisapearingAnimSprites, 10, false);
        cloudOffset = {0, -0.165f, -1};
        if (type == StartType::Left) {
            Vec3 s = object().localScale();
            // Mirrors the bed to face left. Update reads the sign of this scale to choose which
            // way to throw the sheet.
            object().setLocalScale({-1, s.y, s.z});
        }
    } else {
        type = StartType::Up;
        idle.Init(idleAnimSprites, 6, true);
        disapearing.Init(disapearingAnimSprites, 12, false);
        cloudOffset = {0.04f, -0.28f, -1};
    }
    cloudAnimation.Init(cloudSprites, 12, false);
    spriteRenderer = object().renderer();
    if (!spriteRenderer) spriteRenderer = &object().AddSpriteRenderer();

    Scene& scene = *object().scene();
    if (IsBed() && sheetPrefab) {
        sheet = &scene.Instantiate(*sheetPrefab, object().position() + kSheetDepth);
        if (type == StartType::Left) {
            Vec3 s = sheet->localScale();
            sheet->setLocalScale({-1, s.y, s.z});
        }
        if (auto* body = sheet->body()) body->setGravityScale(0);
        sheet->SetActive(false);
        if (sheetShadowPrefab) {
            sheetShadow = &scene.Instantiate(*sheetShadowPrefab, sheet->position());
            sheetShadow->setLocalScale(sheet->localScale());
            sheetShadow->SetActive(false);
            if (auto* r = sheetShadow->renderer()) r->color = GameController::GetShadowColor();
        }
    }
    if (cloud) {
        // Adds to the position it finds, so running Start twice would shift the cloud twice.
        cloud->setLocalPosition(cloud->localPosition() + cloudOffset);
        if (auto* r = CloudRenderer()) r->color = GameController::GetShadowColor();
    }
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/start"));
}

void StartController::Update() {
    PlayerController* player = LevelController::getPlayer();
    if (!player || !spriteRenderer) return;
    PlayerController::PlayerState now = player->getState();
    if (now != PlayerController::PlayerState::WaitingForStart) {
        // True only in the frame that first sees the player out of the waiting state, so the push
        // and the sound come once for each take-off.
        if (oldPlayerState == PlayerController::PlayerState::WaitingForStart) {
            disapearing.Reset();
            cloudAnimation.Reset();
            if (IsBed() && sheet) {
                sheet->SetActive(true);
                if (sheetShadow) sheetShadow->SetActive(true);
                float s = object().localScale().x < 0 ? -1.f : 1.f;
                // Backward and up, away from where the bird faces.
                if (auto* body = sheet->body()) body->AddForce({-50 * s, 40});
            }
            PlaySfx(audio);
        }
        SpriteRenderer* cloudRenderer = CloudRenderer();
        // The pad's own animation decides the end: the cloud is hidden with it even if it has
        // frames left.
        if (disapearing.IsFinished()) {
            spriteRenderer->enabled = false;
            if (cloudRenderer) cloudRenderer->enabled = false;
        } else {
            disapearing.UpdateAnimation(*spriteRenderer);
            if (cloudRenderer) cloudAnimation.UpdateAnimation(*cloudRenderer);
        }
    } else {
        idle.UpdateAnimation(*spriteRenderer);
    }
    oldPlayerState = now;
    // Done in every state: the shadow has no body of its own, so it moves only by following the
    // sheet.
    if (IsBed() && sheet && sheetShadow) sheetShadow->setPosition(sheet->position() + kSheetShadowOffset);
}

void StartController::Reset() {
    idle.Reset();
    disapearing.Reset();
    cloudAnimation.Reset();
    if (spriteRenderer) spriteRenderer->enabled = true;
    if (auto* r = CloudRenderer()) {
        r->enabled = true;
        r->sprite = cloudSprites.empty() ? nullptr : cloudSprites.front();
    }
    // The next Update must find the player waiting again; any other state would count as a
    // take-off and play the poof at once.
    oldPlayerState = PlayerController::PlayerState::WaitingForStart;
    if (IsBed() && sheet) {
        sheet->setPosition(object().position() + kSheetDepth);
        if (auto* body = sheet->body()) {
            body->setGravityScale(0);
            // Speed left from the last throw would carry the sheet off when it is switched on
            // again.
            body->setVelocity({0, 0});
        }
        sheet->SetActive(false);
        if (sheetShadow) {
            sheetShadow->setPosition(sheet->position());
            sheetShadow->SetActive(false);
        }
    }
}

}  // namespace soar
