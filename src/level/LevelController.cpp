#include "level/LevelController.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/Birds.h"
#include "core/DailyFlight.h"
#include "core/GameController.h"
#include "core/Launch.h"
#include "core/Recording.h"
#include "level/ChunksManager.h"
#include "level/Parallax.h"
#include "level/TileMap.h"
#include "level/TileRecords.h"
#include "level/XmlWalk.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "player/BirdController.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "screens/DovesCounterController.h"
#include "screens/EndingController.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"

namespace soar {

LevelController* LevelController::instance = nullptr;

namespace {

// Keeps the shared generator's sequence apart from the level's own, though both start from one seed.
constexpr std::uint64_t kSharedSeedMix = 0x9e3779b97f4a7c15ull;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// A decimal integer with one optional sign and surrounding blanks.
bool ParseInt(std::string_view s, long long& out) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseInt(std::string_view s, int& out) {
    long long v = 0;
    if (!ParseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::string Quote(std::string_view s) {
    std::string q;
    for (char c : s.substr(0, 40)) {
        if (c == '\n') q += "\\n";
        else if (c == '\r') q += "\\r";
        else if (c == '\t') q += "\\t";
        else q += c;
    }
    if (s.size() > 40) q += "...";
    return "\"" + q + "\"";
}

/// The whole text content of an element, every text and CDATA descendant in order.
std::string InnerText(const pugi::xml_node& e) {
    std::string out;
    ForEachDescendant(e, [&](const pugi::xml_node& n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    });
    return out;
}

}  // namespace

// Chunk building -------------------------------------------------------------------

std::unique_ptr<Object> LevelController::CreateChunk(const pugi::xml_node& levelNode, std::string& error,
                                                     bool lightTiles) {
    int w = 0, h = 0;
    for (auto [attr, out] : {std::pair{"w", &w}, std::pair{"h", &h}}) {
        pugi::xml_attribute a = levelNode.attribute(attr);
        if (!a) {
            error = std::string("no \"") + attr + "\" attribute";
            return nullptr;
        }
        if (!ParseInt(a.value(), *out)) {
            error = std::string("\"") + attr + "\" = " + Quote(a.value()) + " is not an integer";
            return nullptr;
        }
    }
    if (w <= 0 || h <= 0) {
        error = "size " + std::to_string(w) + " x " + std::to_string(h) + " is not a usable chunk size";
        return nullptr;
    }
    if (const long long cells = static_cast<long long>(w) * h; cells > kMaxChunkCells) {
        error = "size " + std::to_string(w) + " x " + std::to_string(h) + " is " + std::to_string(cells) +
                " cells, more than the " + std::to_string(kMaxChunkCells) + " a chunk may have";
        return nullptr;
    }

    auto chunk = std::make_unique<Object>("Chunk");
    static constexpr const char* kLayers[] = {"active", "bg", "bg2", "fg"};
    TileMap* maps[4];
    for (int i = 0; i < 4; ++i) {
        maps[i] = &chunk->AddBehaviour<TileMap>();
        maps[i]->lightTiles = lightTiles;
        maps[i]->setSize(w, h);
    }
    maps[2]->zOffset = 0.5f;
    if (pugi::xml_attribute a = levelNode.attribute("name")) chunk->name = a.value();

    // The cells that records name are known before the layers are read, so that their tiles are
    // placed as objects a record can hold; a malformed cell is reported with the records below.
    for (pugi::xml_node tiles : levelNode.children("tiles"))
        for (pugi::xml_node e : tiles.children("tile")) {
            std::vector<Cell> cells;
            std::string why;
            if (!ParseCellList(e.attribute("cell").value(), cells, why) || cells.size() != 1) continue;
            const auto [c, r] = cells.front();
            if (c < 0 || c >= w || r < 0 || r >= h) continue;
            maps[0]->recordCells.resize(static_cast<std::size_t>(w) * h);
            maps[0]->recordCells[static_cast<std::size_t>(r) * w + c] = true;
        }
    std::vector<pugi::xml_node> records;
    for (pugi::xml_node child : levelNode.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string_view(child.name()) == "tiles") {
            records.push_back(child);
            continue;
        }
        pugi::xml_node first = child.first_child();
        if (!first || first.type() != pugi::node_pcdata) continue;
        std::string_view tag = child.name();
        if (tag == "difficulty") {
            std::string text = InnerText(child);
            if (!ParseInt(text, maps[0]->difficulty)) {
                error = "<difficulty> " + Quote(text) + " is not an integer";
                return nullptr;
            }
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (tag != kLayers[i]) continue;
            std::string why;
            if (!processLayer(*maps[i], InnerText(child), why)) {
                error = "<" + std::string(tag) + "> " + why;
                return nullptr;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        if (maps[i]->droppedCells > 0)
            Log::Write("Chunk \"" + chunk->name + "\": <" + kLayers[i] + "> describes " +
                       std::to_string(maps[i]->droppedCells) + " cells more than its " + std::to_string(w) + " x " +
                       std::to_string(h) + " grid holds; they are dropped");
    // Records name cells of the active layer, so they wait until every layer is read.
    for (const pugi::xml_node& tiles : records)
        if (!ReadTileRecords(tiles, *maps[0], error)) {
            error = "<tiles> " + error;
            return nullptr;
        }
    maps[0]->simplify();
    Parallax::Apply(*chunk, *maps[0]);
    return chunk;
}

bool LevelController::processLayer(TileMap& layer, std::string_view value, std::string& error) {
    const std::size_t n = value.size();
    std::size_t i = 0;
    int entry = 0;
    while (i < n) {
        ++entry;
        const std::size_t begin = i;
        while (i < n && value[i] != ':' && value[i] != ',') ++i;
        std::string_view word = value.substr(begin, i - begin);
        int count = 1;
        if (i < n && value[i] == ':') {
            ++i;
            const std::size_t countBegin = i;
            while (i < n && value[i] != ',') ++i;
            std::string_view countText = value.substr(countBegin, i - countBegin);
            if (!ParseInt(countText, count)) {
                error = "entry " + std::to_string(entry) + " " + Quote(value.substr(begin, i - begin)) + ": count " +
                        Quote(countText) + " is not an integer";
                return false;
            }
        }
        std::string why;
        if (!appendTiles(layer, word, count, why)) {
            error = "entry " + std::to_string(entry) + " " + Quote(value.substr(begin, i - begin)) + ": " + why;
            return false;
        }
        if (i < n) ++i;  // the ","
    }
    return true;
}

void LevelController::ApplyStartMarker(const StartMarker& m) {
    auto moveCamera = [this](Vec2 p) {
        if (!camera) return;
        Object& c = camera->object();
        c.setPosition({p.x, p.y, c.position().z});
    };
    const Vec2 at = m.at;
    if (m.word == "start") {
        Vec2 s{at.x + 0.2f - 0.22f, at.y + 0.08f - 0.04f};
        if (player) player->setStartPosition(s);
        moveCamera(s);
    }
    if (m.word == "start_right") {
        Vec2 s{at.x - 0.08f, at.y + 0.08f};
        if (player) {
            player->setStartPosition(s);
            player->SetStartAngle(90);
        }
        moveCamera(s);
    }
    if (m.word == "start_left") {
        Vec2 s{at.x + 0.08f, at.y + 0.08f};
        if (player) {
            player->setStartPosition(s);
            player->SetStartAngle(-90);
        }
        moveCamera(s + Vec2{0, 0.34f});
    }
}

bool LevelController::appendTiles(TileMap& layer, std::string_view tileName, int count, std::string& error) {
    const Vec2 at = layer.getCurrentTilePosition();
    if (tileName == "entrance") layer.entrancePosition = at;
    if (tileName == "exit") layer.exitPosition = at;
    if (tileName == "start" || tileName == "start_right" || tileName == "start_left") {
        startMarkers.push_back({std::string(tileName), at});
        ApplyStartMarker(startMarkers.back());
    }

    std::string_view name = tileName;
    float rotation = 0;
    if (std::size_t at1 = tileName.find('@'); at1 != std::string_view::npos) {
        name = tileName.substr(0, at1);
        std::string_view angleText = tileName.substr(at1 + 1);
        angleText = angleText.substr(0, angleText.find('@'));
        long long angle = 0;
        if (!ParseInt(angleText, angle) || angle < INT32_MIN || angle > INT32_MAX) {
            error = "angle " + Quote(angleText) + " is not an integer";
            return false;
        }
        // The written angle is clockwise; the remainder keeps the dividend's sign.
        rotation = static_cast<float>((360 - angle) % 360);
    }
    layer.appendTiles(getTilePrefab(name), count, rotation);
    return true;
}

const Object* LevelController::getTilePrefab(std::string_view name) const {
    if (name == "-") return nullptr;
    for (auto& t : tilePrefabs)
        if (t && t->name == name) return t.get();
    Log::Write("Cannot find: " + std::string(name));
    return nullptr;
}

// The run ----------------------------------------------------------------------------

TileMap* LevelController::ActiveMap(const Object& chunk) { return chunk.GetBehaviour<TileMap>(); }

float LevelController::ChunkLength(const TileMap& m) { return m.exitPosition.x - m.entrancePosition.x + 0.16f; }

void LevelController::GetBandForIndex(int i, int& low, int& high) {
    if (i <= 5) low = 0, high = 3;
    else if (i <= 9) low = 3, high = 6;
    else if (i <= 12) low = 4, high = 7;
    else low = 5, high = 10;
}

Object* LevelController::GetChunkForIndex(int i, std::string& error) {
    if (!fixedRun.empty()) return fixedRun[std::min(static_cast<std::size_t>(std::max(i, 0)), fixedRun.size() - 1)];
    int low = 0, high = 0;
    GetBandForIndex(i, low, high);
    std::vector<Object*> candidates;
    for (Object* c : chunksDef) {
        TileMap* m = c ? ActiveMap(*c) : nullptr;
        if (m && m->difficulty >= low && m->difficulty <= high) candidates.push_back(c);
    }
    if (candidates.empty()) {
        error = std::string(ChunksManager::kLibraryPath) + ": no chunk with a difficulty from " + std::to_string(low) +
                " to " + std::to_string(high) + " for chunk " + std::to_string(i) + " of the run (" +
                std::to_string(chunksDef.size()) + " chunks in the library)";
        return nullptr;
    }
    return candidates[static_cast<std::size_t>(levelRandom.Range(0, static_cast<int>(candidates.size())))];
}

Vec3 LevelController::NextChunkPosition(const TileMap* m) {
    Vec2 entrance = m ? m->entrancePosition : Vec2{};
    Vec2 exit = m ? m->exitPosition : Vec2{};
    const Vec3 at{static_cast<float>(chunkPosition),
                  static_cast<float>(chunkPreviousExit - static_cast<double>(entrance.y)), 0};
    chunkPreviousExit += static_cast<double>(exit.y) - static_cast<double>(entrance.y);
    chunkPosition += static_cast<double>(exit.x) - static_cast<double>(entrance.x) + 0.16;
    return at;
}

void LevelController::PlaceChunk(Object& chunk) {
    chunk.setPosition(NextChunkPosition(ActiveMap(chunk)));
    chunk.SetActive(false);
}

namespace {
// A run's copy of a library template, with the template's dove slots.
Object& CopyChunk(Scene& scene, const Object& tmpl) {
    Object& copy = scene.Instantiate(tmpl, {0, 0, 0});
    TileMap* from = LevelController::ActiveMap(tmpl);
    TileMap* to = LevelController::ActiveMap(copy);
    if (from && to) to->birds = from->birds;
    return copy;
}
}  // namespace

bool LevelController::AddChunk() {
    std::string why;
    Object* tmpl = GetChunkForIndex(chunkToLoad, why);
    if (!tmpl) {
        Fail(why);
        return false;
    }
    Object& copy = CopyChunk(*object().scene(), *tmpl);
    chunks.push_back(&copy);
    ++chunkToLoad;
    PlaceChunk(copy);
    Track(copy, tmpl);
    return true;
}

void LevelController::Track(Object& chunk, const Object* tmpl) {
    TileMap* m = ActiveMap(chunk);
    streamed.push_back({m, m ? ChunkLength(*m) : 0.16f, chunk.activeSelf(), tmpl, chunk.position()});
}

void LevelController::ReleaseChunk(std::size_t k) {
    Object* c = chunks[k];
    Scene* scene = object().scene();
    if (!c || !scene || !streamed[k].tmpl) return;
    scene->Destroy(*c);
    chunks[k] = nullptr;
    streamed[k].map = nullptr;
}

void LevelController::RebuildChunk(std::size_t k) {
    Streamed& s = streamed[k];
    Object& copy = CopyChunk(*object().scene(), *s.tmpl);
    copy.setPosition(s.position);
    copy.SetActive(false);
    chunks[k] = &copy;
    s.map = ActiveMap(copy);
    s.shown = false;
    s.pending = false;
}

std::size_t LevelController::PendingCopies() const {
    std::size_t n = 0;
    for (std::size_t k = copyCursor_; k < streamed.size(); ++k) n += streamed[k].pending;
    return n;
}

void LevelController::CopyPending(int count) {
    for (; count > 0 && copyCursor_ < streamed.size(); ++copyCursor_) {
        if (!streamed[copyCursor_].pending) continue;
        RebuildChunk(copyCursor_);
        --count;
    }
}

void LevelController::UpdateLevelChunks() {
    if (!player) return;
    if (streamed.size() != chunks.size()) {
        streamed.clear();
        for (Object* c : chunks) Track(*c);
    }
    const float px = player->object().position().x;
    float a = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        Streamed& s = streamed[k];
        const float end = a + s.length;
        const bool near = px >= a - kNearDistance && px <= end + kNearDistance;
        if (!chunks[k]) {
            // Released; only a player who turned back that far brings it back.
            if (near) RebuildChunk(k);
            else {
                a = end;
                continue;
            }
        } else if (!near && !s.shown && end + kReleaseDistance < px) {
            ReleaseChunk(k);
            a = end;
            continue;
        }
        if (near && !s.shown && static_cast<long>(k) > maxChunkListIndex) {
            PlaceBirds(k);
            maxChunkListIndex = static_cast<int>(k);
        }
        if (near != s.shown) {
            chunks[k]->SetActive(near);
            s.shown = near;
        }
        a = end;
    }
    if (maxChunkListIndex >= static_cast<long>(chunks.size()) - 5) AddChunk();
}

void LevelController::PlaceBirds(std::size_t k) {
    TileMap* m = k < streamed.size() ? streamed[k].map : ActiveMap(*chunks[k]);
    if (!m) return;
    const Vec3 c = chunks[k]->position();
    for (const Vec3& slot : m->birdsPosition) {
        Object* bird = GetAvailableBird();
        if (!bird) continue;
        Vec2 lift = GetBirdOffset();
        if (auto* b = bird->GetBehaviour<BirdController>()) b->Reset();
        Vec3 p{slot.x + c.x + lift.x, slot.y + c.y - 0.03f + lift.y, 2};
        bird->setPosition(p);
        if (Rigidbody2D* body = bird->body()) {
            body->setVelocity({0, 0});
            body->MovePosition(p.xy());
        }
        bird->SetActive(true);
    }
}

// Followers ----------------------------------------------------------------------------

std::uint64_t LevelController::ChooseLevelSeed() {
    if (const Replay* replay = Launch::instance.replay; replay && replay->recording) return replay->recording->seed;
    if (GameController::instance && !GameController::instance->dailyFlightDate.empty())
        return DailyFlight::Seed(GameController::instance->dailyFlightDate);
    return Random::Next();
}

std::string LevelController::SelectedBird() const {
    if (const Replay* replay = Launch::instance.replay; replay && replay->recording) return replay->recording->bird;
    return GameController::instance ? GameController::instance->GetSelectedBird() : std::string(Birds::kDefault.name);
}

namespace {
// The follower fields in roster order; everything else about a bird is in the roster itself.
using PrefabField = std::shared_ptr<Object> LevelController::*;
constexpr PrefabField kFollowerFields[] = {
    &LevelController::birdPrefab,     &LevelController::chickenPrefab,     &LevelController::pigeonPrefab,
    &LevelController::reindeerPrefab, &LevelController::beePrefab,         &LevelController::penguinPrefab,
    &LevelController::parrotPrefab,   &LevelController::owlPrefab,         &LevelController::batPrefab,
    &LevelController::pelicanPrefab,  &LevelController::pterodactylPrefab, &LevelController::helicopterPrefab,
    &LevelController::horsePrefab,
};
static_assert(std::size(kFollowerFields) == Birds::kCount, "one follower template per bird of the roster");
}  // namespace

std::shared_ptr<Object>& LevelController::FollowerPrefab(std::size_t rosterIndex) {
    return this->*kFollowerFields[rosterIndex];
}

const std::shared_ptr<Object>& LevelController::FollowerPrefab(std::size_t rosterIndex) const {
    return this->*kFollowerFields[rosterIndex];
}

const std::shared_ptr<Object>& LevelController::GetBirdPrefab(const std::string& bird) const {
    const int i = Birds::IndexOf(bird);
    if (i < 0) return birdPrefab;
    const std::shared_ptr<Object>& prefab = FollowerPrefab(static_cast<std::size_t>(i));
    return prefab ? prefab : birdPrefab;
}

Vec2 LevelController::GetBirdOffset(const std::string& bird) {
    const BirdInfo* b = Birds::Find(bird);
    return {0, b ? b->lift : 0};
}

Vec2 LevelController::GetBirdOffset() const { return GetBirdOffset(SelectedBird()); }

void LevelController::InitBirdsPool() {
    Scene* scene = object().scene();
    if (!scene) return;
    for (int i = 0; i < kPoolSize; ++i) {
        const std::shared_ptr<Object>& prefab = GetBirdPrefab(SelectedBird());
        if (!prefab) {
            Log::Write("Level: no follower template; the doves stay away");
            return;
        }
        Object& bird = scene->Instantiate(*prefab, {0, 0, 2});
        bird.SetActive(false);
        birdPool.push_back(&bird);
    }
}

Object* LevelController::GetAvailableBird() const {
    for (Object* b : birdPool)
        if (!b->activeSelf()) return b;
    return nullptr;
}

void LevelController::DoveCollected() {
    if (GameController::instance) ++GameController::instance->doveCollectedInLevel;
    if (instance && instance->dovesCounter) instance->dovesCounter->DoveCollected();
}

// Lifecycle ----------------------------------------------------------------------------

void LevelController::Fail(const std::string& message) {
    if (!loadError.empty()) return;
    loadError = message;
    Log::Write("Level cannot be built: " + message);
    if (Runtime::Exists()) Runtime::Get().SetExitStatus(1);
}

void LevelController::Start() {
    Resources& resources = Runtime::Get().resources();
    // A template table that did not load has already failed the level; building on it would only log
    // a "Cannot find: " line for every cell.
    bool ok = loadError.empty();
    // A run opened on its own, not after the intro, has its music too; a restart leaves it playing.
    if (GameController* gc = GameController::instance; gc && gc->music && !gc->music->IsPlaying())
        gc->PlayBackgroundMusic(GameController::BackgroundMusic::BackgroundMusic1);
    // A fixed run brings its own chunks and needs no library.
    if (ChunksManager* cm = ok && fixedRun.empty() ? ChunksManager::instance : nullptr) {
        ok = cm->LoadChunks(*this);
        if (ok) chunksDef = cm->Templates();
        else Fail(cm->error);
    }

    levelSeed = ChooseLevelSeed();
    levelRandom.Seed(levelSeed);
    // The shared generator starts over from the level's seed too, so that a run flown again draws its
    // animations and effects as it did; only the chunks need a generator of their own.
    Random::Seed(levelSeed ^ kSharedSeedMix);

    // The follower pool, and the library hidden.
    InitBirdsPool();
    for (Object* c : chunksDef)
        if (c) c->SetActive(false);

    // The opening chunk, whose start marker puts the player and the camera.
    // Read once per process like the library; a later level copies it and replays its markers.
    ChunksManager* cm = ChunksManager::instance;
    if (ok && cm && cm->firstChunk) {
        firstChunk = cm->firstChunk;
        for (const StartMarker& m : cm->firstMarkers) ApplyStartMarker(m);
    } else if (ok) {
        std::string why;
        auto text = resources.LoadText(ChunksManager::kFirstPath);
        std::vector<std::unique_ptr<Object>> built;
        startMarkers.clear();
        if (!text) why = std::string(ChunksManager::kFirstPath) + ": not found";
        else if (BuildChunkDocument(*this, *text, ChunksManager::kFirstPath, true, built, why))
            firstChunk = std::move(built.front());
        if (!firstChunk) {
            Fail(why);
            ok = false;
        } else if (cm) {
            cm->firstChunk = firstChunk;
            cm->firstMarkers = startMarkers;
            cm->firstTileTemplates = tilePrefabs;
        }
    }
    if (ok) {
        std::vector<const Object*> templates{firstChunk.get()};
        firstChunk->SetActive(false);
        // The opening chunk, then 80 chunks by difficulty band, laid end to end. Only their places are
        // fixed now; the copies are made as they come into view or a few a step (CopyPending).
        const int initial = fixedRun.empty() ? kInitialChunks : static_cast<int>(fixedRun.size());
        for (int i = 0; i < initial && ok; ++i) {
            std::string why;
            Object* tmpl = GetChunkForIndex(i, why);
            if (!tmpl) {
                Fail(why);
                ok = false;
                break;
            }
            templates.push_back(tmpl);
            ++chunkToLoad;
        }
        for (const Object* tmpl : templates) {
            const TileMap* m = ActiveMap(*tmpl);
            chunks.push_back(nullptr);
            streamed.push_back({nullptr, m ? ChunkLength(*m) : 0.16f, false, tmpl, NextChunkPosition(m), true});
        }
    }

    // The level is live: its singleton, the layer pair the bird ignores, its sound, a fresh score, the
    // background, the ad that waits for the end, and the cover lifting.
    instance = this;
    if (player) {
        int p = player->object().layer;
        Runtime::Get().IgnoreLayerCollision(p, p + 2);
    }
    audio = &object().AddAudioSource(resources.LoadClip("sfx/end"));
    if (GameController::instance) GameController::instance->doveCollectedInLevel = 0;
    if (camera) camera->SetBackground(1);
    AdsManager::LoadAd();
    if (transition) transition->Fade(TransitionController::State::FadeOut);
    // The chunks around the start show now, so that their pad and doves start in this same frame and
    // the first picture is whole: the bird on its bed, the doves with their shadows.
    if (loadError.empty() && !spreadStart) CopyPending(static_cast<int>(chunks.size()));
    if (loadError.empty() && player) UpdateLevelChunks();
}

Routine LevelController::LoadLevel() {
    asyncOp = Runtime::Get().LoadSceneAsync(SceneNames::Level);
    auto op = asyncOp;
    auto loaded = [op] { return op->isDone; };
    co_await WaitUntil(loaded);
}

void LevelController::FixedUpdate() {
    // Streamed in the step: a chunk's objects then begin on the same step whatever the frames last, so
    // a recorded run meets them as it did.
    if (asyncOp) return;
    if (loadError.empty() && player && player->state != PlayerController::PlayerState::Awaking) UpdateLevelChunks();
    // The opening line's copies still owed, a few a step, nearest the start first.
    if (loadError.empty()) CopyPending(kCopiesPerStep);
}

void LevelController::Update() {
    if (asyncOp) return;
    const bool idle = !transition || transition->state == TransitionController::State::None;
    if (finishing && idle) {
        if (GameController::instance && GameController::instance->shouldStartEndScreen) {
            Runtime::Get().LoadScene(SceneNames::EndScreen);
        } else {
            if (loadingIndicator) loadingIndicator->SetActive(true);
            object().scene()->StartRoutine(&object(), LoadLevel());
        }
    }
    if (exiting && idle) Runtime::Get().LoadScene(SceneNames::TitleScreen);
    if (goingToShop && idle) Runtime::Get().LoadScene(SceneNames::BirdStore);
}

void LevelController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Exits ----------------------------------------------------------------------------------

namespace {
void Cover(TransitionController* t) {
    if (t) t->Fade(TransitionController::State::FadeIn);
}
}  // namespace

void LevelController::Restart() {
    Cover(transition);
    finishing = true;
}

void LevelController::Exit() {
    Cover(transition);
    exiting = true;
}

void LevelController::GoToShop() {
    Cover(transition);
    goingToShop = true;
}

void LevelController::Finish() {
    if (finishing) return;
    Cover(transition);
    finishing = true;
    if (GameController::instance) {
        GameController::instance->NextLevel();
        if (GameController::instance->sfxEnabled && audio) audio->Play();
    }
}

void LevelController::StartAwakingSequence() {
    if (camera) camera->Shake();
}

void LevelController::ShowEnding() {
    if (endingController) endingController->ShowEnding();
}

void LevelController::ImmediateRestart() { Runtime::Get().LoadScene(SceneNames::Level); }

void LevelController::ImmediateExit() { Runtime::Get().LoadScene(SceneNames::PackSelection); }

PlayerController* LevelController::getPlayer() { return instance ? instance->player : nullptr; }
CameraController* LevelController::getCamera() { return instance ? instance->camera : nullptr; }
TileMap* LevelController::getActiveMap() { return instance ? instance->map : nullptr; }

}  // namespace soar
