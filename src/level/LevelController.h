#pragma once
// One level scene: a single endless run built from chunks that stream around the player.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "level/ChunksManager.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Runtime.h"

namespace soar {

class CameraController;
class PlayerController;
class TransitionController;
class DovesCounterController;
class EndingController;
class RunRecorder;
class TileMap;

class LevelController : public BehaviourOf<LevelController> {
public:
    static LevelController* instance;

    CameraController* camera = nullptr;
    PlayerController* player = nullptr;
    TransitionController* transition = nullptr;
    /// Tile templates, looked up by exact name; the first of a name wins.
    std::vector<std::shared_ptr<Object>> tilePrefabs;
    DovesCounterController* dovesCounter = nullptr;
    EndingController* endingController = nullptr;
    // Follower templates, one per bird; birdPrefab is the plain dove and the fallback.
    std::shared_ptr<Object> birdPrefab, owlPrefab, helicopterPrefab, beePrefab, batPrefab, horsePrefab, chickenPrefab,
        pterodactylPrefab, pelicanPrefab, parrotPrefab, pigeonPrefab, reindeerPrefab, penguinPrefab;
    /// The chunk library (hidden templates). Taken from ChunksManager when one exists.
    std::vector<Object*> chunksDef;
    /// When not empty, the run after the opening chunk is these templates in this order, the last one
    /// repeated, instead of a draw by difficulty (a designer flies one chunk this way).
    std::vector<Object*> fixedRun;
    Object* loadingIndicator = nullptr;
    /// A streamed run has no level-wide tile map.
    TileMap* map = nullptr;
    /// The run's chunks in world order, the opening chunk first. A chunk far behind the player is
    /// released and reads as none here, until it comes near again.
    std::vector<Object*> chunks;
    std::shared_ptr<Object> firstChunk;
    /// The start markers that acted while chunks were built, in their order.
    std::vector<StartMarker> startMarkers;
    std::vector<Object*> birdPool;
    /// Highest index in `chunks` that has been shown and given its doves.
    int maxChunkListIndex = -1;
    bool exiting = false;
    bool finishing = false;
    bool goingToShop = false;
    /// Doves woken without a break, kept for the doves' achievements.
    int dovesCountInARow = 0;
    AudioSource* audio = nullptr;
    /// x at which the next chunk goes, and the world height of the last chunk's exit.
    double chunkPosition = 0;
    double chunkPreviousExit = 0;
    /// Selection index of the next chunk to add.
    int chunkToLoad = 0;
    std::shared_ptr<AsyncOperation> asyncOp;
    /// Why the level could not be built; empty when it was. Nothing streams while it is set.
    std::string loadError;
    /// The run's level: its chunks are drawn from `levelRandom` alone, seeded with it at the start, so
    /// that no other draw (the doves', the effects', at whatever frame rate) changes the level.
    std::uint64_t levelSeed = 0;
    RandomStream levelRandom;
    /// Off, the start copies every chunk of the opening line at once, as a level built in one frame;
    /// the level is the same either way.
    bool spreadStart = true;
    /// Records the run as it is flown; none while a recording is flown again.
    RunRecorder* recorder = nullptr;

    static constexpr int kPoolSize = 15;
    static constexpr int kInitialChunks = 80;
    static constexpr float kNearDistance = 3;
    /// How far (world units) behind the player a chunk's end must be before the chunk is released.
    static constexpr float kReleaseDistance = 12;
    /// Cells a chunk may have (w × h). The largest designed chunk has about 2,000; far more is a damaged file.
    static constexpr long kMaxChunkCells = 20'000;
    /// Chunks of the opening line copied each physics step after the start: the start copies only those
    /// in view, so that no frame of a restart carries all of them, and the other 80 are done in 14 steps,
    /// within the 16 the cover takes to open, before the bird may leave its pad (and flying frames
    /// stay free of copies).
    static constexpr int kCopiesPerStep = 6;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

    void Restart();
    void Exit();
    void GoToShop();
    void Finish();
    /// Marks the level as not buildable: one log line, the notice, no take-off, exit status 1.
    void Fail(const std::string& message);
    void StartAwakingSequence();
    void ShowEnding();
    void ImmediateRestart();
    void ImmediateExit();
    static void DoveCollected();
    static PlayerController* getPlayer();
    static CameraController* getCamera();
    static TileMap* getActiveMap();

    // Chunk building ------------------------------------------------------------
    /// A detached chunk object with its four tile maps, or nullptr with `error` naming the entry.
    /// With `lightTiles`, plain tiles become records on the chunk (the game's way); without, every
    /// tile is an object of its own, which tools and tests read cell by cell.
    std::unique_ptr<Object> CreateChunk(const pugi::xml_node& levelNode, std::string& error, bool lightTiles = false);
    /// Reads one layer text into `layer`; false with `error` on a number that does not parse.
    bool processLayer(TileMap& layer, std::string_view value, std::string& error);
    /// One entry: marker effects, the angle, the lookup and the cells.
    bool appendTiles(TileMap& layer, std::string_view tileName, int count, std::string& error);
    /// Puts the player's start and the camera as a start marker at `m.at` does; other words do nothing.
    void ApplyStartMarker(const StartMarker& m);
    /// None for "-"; logs "Cannot find: NAME" when no template has the name.
    const Object* getTilePrefab(std::string_view name) const;

    // The run ---------------------------------------------------------------------
    /// A library template for selection index i, drawn from its difficulty band; nullptr when
    /// the band is empty (with `error`).
    Object* GetChunkForIndex(int i, std::string& error);
    /// The difficulty band (inclusive) of selection index i.
    static void GetBandForIndex(int i, int& low, int& high);
    void PlaceChunk(Object& chunk);
    /// Where the chain puts the next chunk of this active map, the chain moved on past it.
    Vec3 NextChunkPosition(const TileMap* active);
    /// Chunks of the run laid out but not copied yet.
    std::size_t PendingCopies() const;
    /// Copies up to `count` laid-out chunks that were never copied, nearest the start first.
    void CopyPending(int count);
    void UpdateLevelChunks();
    bool AddChunk();
    /// Shows followers on the dove slots of chunks[k].
    void PlaceBirds(std::size_t k);

    // Followers -----------------------------------------------------------------
    void InitBirdsPool();
    Object* GetAvailableBird() const;
    Vec2 GetBirdOffset() const;
    /// The follower template and lift of a bird name; unknown names give the plain dove.
    const std::shared_ptr<Object>& GetBirdPrefab(const std::string& bird) const;
    /// The follower template field of the bird at a roster index (Birds::kRoster).
    std::shared_ptr<Object>& FollowerPrefab(std::size_t rosterIndex);
    const std::shared_ptr<Object>& FollowerPrefab(std::size_t rosterIndex) const;
    static Vec2 GetBirdOffset(const std::string& bird);
    /// The bird that leads this run: the chosen one, or a replayed run's own.
    std::string SelectedBird() const;
    /// The seed of this run's level: a replayed run's, the day's for a daily flight, else a fresh draw
    /// from the shared generator (so that --seed decides it).
    static std::uint64_t ChooseLevelSeed();

    /// The first tile map of a chunk: the active layer.
    static TileMap* ActiveMap(const Object& chunk);
    /// A chunk's length along the run: exit x − entrance x + one cell.
    static float ChunkLength(const TileMap& active);

private:
    Routine LoadLevel();
    // What streaming needs of each chunk of `chunks`, index for index and side by side in memory,
    // so a frame over a long run touches only the chunks that change. Only the level shows and
    // hides its chunks, so `shown` stays true to the chunk.
    struct Streamed {
        TileMap* map;
        float length;
        bool shown;
        /// What the chunk was copied from, and where it was laid: all that stays of a released chunk.
        const Object* tmpl;
        Vec3 position;
        /// Laid out at the start and never copied since: the copy is still owed.
        bool pending = false;
    };
    std::vector<Streamed> streamed;
    /// Below it every chunk has been copied at least once.
    std::size_t copyCursor_ = 0;
    void Track(Object& chunk, const Object* tmpl = nullptr);
    /// Gives back a chunk far behind the player (its objects, bodies and colliders); its entry stays.
    void ReleaseChunk(std::size_t k);
    /// A released chunk come near again: copied afresh from its template, at its place.
    void RebuildChunk(std::size_t k);
};

}  // namespace soar
