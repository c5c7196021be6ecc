// A run of the level, as ratios against bare baselines measured in the same run:
// - resident memory at the level start and after a long bot run (restarts included), and after the same
//   run without the bot in a process of its own, with what the memory is made of at each point;
// - heap bytes per placed tile of the chunk library and of a run's chunk copy, against a bare
//   struct of position, rotation, template and depth;
// - heap allocations per frame of steady flight (a replaced global operator new counts them);
// - the longest frame of a restart against the median frame, headless and drawn; every frame of the
//   scene changes a player makes (title -> level, restart, level -> title), headless and drawn;
// - headless play time per simulated second, without the bot's look-ahead (its keys replayed as an
//   input script), against the bare engine steps of the same bodies, and against the engine's own
//   time in the steps of that play;
// - one level physics step against a bare engine step of the same bodies.
#include <box2d/box2d.h>
#include <cxxabi.h>
#include <execinfo.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "platform/InputScript.h"
#include "platform/Resources.h"
#include "player/PlayerController.h"

// Every allocation of the process goes through here, so the bench can count them.
namespace {
std::atomic<long long> gAllocations{0};
// Those of the game's own thread: what a frame allocates. The saves' thread allocates when it writes,
// at any moment, and is counted apart.
std::atomic<long long> gGameAllocations{0};
std::atomic<long long> gLiveBytes{0};
// While set, the stack of a frame's first allocation is kept, to name where flying frames allocate.
bool gCatchFirst = false;
bool gCaught = false;
// Only the game's own thread is caught: the saves' thread allocates at any moment, and two threads
// writing one stack make a stack of neither.
thread_local bool tGameThread = false;
void* gStack[40];
int gDepth = 0;
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    ++gAllocations;
    if (tGameThread) ++gGameAllocations;
    gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    if (tGameThread && gCatchFirst && !gCaught) {
        gCaught = true;
        gDepth = backtrace(gStack, 40);
    }
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
    if (!p) return;
    gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

#include "app/App.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "player/AutoPilot.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"

namespace soar {
struct EngineWorldAccess {
    static b2World& Of(Physics& physics) { return *physics.world_; }
};
}  // namespace soar

namespace {

using namespace soar;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A line of /proc/self/status ("VmRSS:", "RssAnon:", ...) in MiB.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::size_t n = std::strlen(key);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + n) / 1024;
    return 0;
}

// Resident memory of this process in MiB.
double ResidentMiB() { return StatusMiB("VmRSS:"); }

// What the resident memory is made of at one moment.
struct MemoryPicture {
    double resident = 0, anon = 0, file = 0;
    /// The allocator's: all it holds from the system, what is handed out, what it holds free.
    double heapHeld = 0, heapInUse = 0, heapFree = 0;
    /// Bytes live through operator new (the C++ objects; not the C libraries' malloc).
    double live = 0;
    /// The same without `mib` of the bench's own heap (resident, written, made through operator new).
    MemoryPicture Less(double mib) const {
        MemoryPicture m = *this;
        for (double* v : {&m.resident, &m.anon, &m.heapHeld, &m.heapInUse, &m.live}) *v -= mib;
        return m;
    }
};

MemoryPicture TakePicture() {
    MemoryPicture m;
    m.resident = ResidentMiB();
    m.anon = StatusMiB("RssAnon:");
    m.file = StatusMiB("RssFile:");
    const struct mallinfo2 mi = mallinfo2();
    constexpr double kMiB = 1024.0 * 1024.0;
    m.heapHeld = static_cast<double>(mi.arena + mi.hblkhd) / kMiB;
    m.heapInUse = static_cast<double>(mi.uordblks + mi.hblkhd) / kMiB;
    m.heapFree = static_cast<double>(mi.fordblks) / kMiB;
    m.live = static_cast<double>(gLiveBytes.load()) / kMiB;
    return m;
}

void PrintPicture(const char* when, const MemoryPicture& m) {
    std::printf("  %s: resident %.1f MiB (anonymous %.1f, mapped files %.1f); heap held %.1f MiB, in use %.1f, "
                "free inside it %.1f; C++ objects live %.1f MiB\n",
                when, m.resident, m.anon, m.file, m.heapHeld, m.heapInUse, m.heapFree, m.live);
}

// A world holding copies of every enabled body and fixture of `from`, in their current state.
std::unique_ptr<b2World> CopyWorld(b2World& from) {
    auto copy = std::make_unique<b2World>(from.GetGravity());
    for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
        if (!b->IsEnabled()) continue;
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.gravityScale = b->GetGravityScale();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        d.awake = b->IsAwake();
        b2Body* c = copy->CreateBody(&d);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.isSensor = f->IsSensor();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            c->CreateFixture(&fd);
        }
        if (d.type == b2_dynamicBody) {
            b2MassData md;
            b->GetMassData(&md);
            c->SetMassData(&md);
        }
    }
    return copy;
}

// What a placed tile needs at the least.
struct BareTile {
    float x, y;
    float rotation;
    float z;
    const void* tmpl;
};

// Counts the physics steps of every scene it is kept through.
struct StepCounter : BehaviourOf<StepCounter> {
    long* steps = nullptr;
    void FixedUpdate() override { ++*steps; }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double a : v) sum += a;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A demangled function name without its parameters.
std::string ShortName(const std::string& name) {
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '{') ++depth;
        else if (c == '>' || c == '}') --depth;
        else if (c == '(' && depth == 0 && name.compare(i >= 8 ? i - 8 : 0, 8, "operator") != 0)
            return name.substr(0, i);
    }
    return name;
}

// A name with its template arguments left out: "std::vector<...>::_M_realloc_insert" reads as
// "std::vector::_M_realloc_insert".
std::string WithoutArguments(const std::string& name) {
    std::string out;
    int depth = 0;
    for (char c : name) {
        if (c == '<') ++depth;
        else if (c == '>') depth = std::max(0, depth - 1);
        else if (depth == 0) out += c;
    }
    return out;
}

// The innermost three of the game's own callers in the caught stack (the allocator's and the standard
// library's frames left out), innermost first; the standard library's frame that the innermost one
// called, if any, follows in brackets, so a list or string that grows is told from a copy made.
std::string AllocationSite() {
    char** symbols = backtrace_symbols(gStack, gDepth);
    std::string site, library;
    int kept = 0;
    for (int i = 1; i < gDepth && kept < 3; ++i) {
        const std::string raw = symbols ? symbols[i] : "";
        const auto open = raw.find('('), plus = raw.find('+', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || plus == std::string::npos || plus == open + 1) continue;
        const std::string mangled = raw.substr(open + 1, plus - open - 1);
        int status = 0;
        char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        std::string name = ShortName(status == 0 && plain ? plain : mangled);
        std::free(plain);
        if (name.rfind("void ", 0) == 0) name = name.substr(5);
        if (name.rfind("operator new", 0) == 0) continue;
        if (name.rfind("std::", 0) == 0 || name.rfind("__gnu_cxx", 0) == 0 || name.find("::_M_") != std::string::npos) {
            if (kept == 0) library = WithoutArguments(name);
            continue;
        }
        site += (kept ? " < " : "") + name;
        if (kept == 0 && !library.empty()) site += " [" + library + "]";
        ++kept;
    }
    std::free(symbols);
    return site.empty() ? "(no caller named)" : site;
}

std::unique_ptr<Runtime> StartLevel(const std::filesystem::path& prefs, const std::string& data,
                                    std::vector<std::string> args, const std::string& scene = "Level") {
    LaunchOptions launch;
    std::string error;
    if (!App::ParseOptions(args, launch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    RuntimeOptions o;
    o.headless = true;
    o.audio = false;
    o.dataDir = data;
    o.prefsDir = prefs;
    Random::Seed(11);
    auto runtime = std::make_unique<Runtime>(o);
    if (!App::Prepare(*runtime, launch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    std::printf("  resident before the level: %.1f MiB\n", ResidentMiB());
    runtime->LoadScene(scene);
    runtime->ApplySceneChange();
    return runtime;
}

// Heap bytes per tile of the chunk library as the game builds it, and of one run copy of it.
void MeasureTiles(Runtime& runtime) {
    TemplateLibrary library;
    std::string error;
    if (!library.Load(runtime.resources(), TemplateLibrary::kPath, error)) return;
    LevelController level;
    level.tilePrefabs = library.templates;
    auto text = runtime.resources().LoadText(ChunksManager::kLibraryPath);
    if (!text) return;
    std::vector<std::unique_ptr<Object>> built;
    long long before = gLiveBytes;
    if (!BuildChunkDocument(level, *text, ChunksManager::kLibraryPath, false, built, error)) return;
    long long libraryBytes = gLiveBytes - before;
    long tiles = 0, records = 0;
    for (auto& c : built) {
        tiles += static_cast<long>(c->children().size() + c->placedTiles().size());
        records += static_cast<long>(c->placedTiles().size());
    }
    before = gLiveBytes;
    std::vector<std::unique_ptr<Object>> copies;
    for (auto& c : built) copies.push_back(c->CloneTree());
    long long copyBytes = gLiveBytes - before;
    const double bare = sizeof(BareTile);
    std::printf("placed tiles: %ld in %zu chunks, %ld of them records; bare struct %zu B\n", tiles, built.size(),
                records, sizeof(BareTile));
    std::printf("  library: %.1f B a tile (ratio %.2f to the bare struct); a run copy: %.1f B a tile (ratio %.2f)\n",
                static_cast<double>(libraryBytes) / tiles, libraryBytes / tiles / bare,
                static_cast<double>(copyBytes) / tiles, copyBytes / static_cast<double>(tiles) / bare);
}


// The scene changes a player makes, each from the frame that asks for it until the new scene's
// cover has opened: every frame's work (and its drawing, with `draw`) in ms, longest and median.
struct ChangeTimes {
    std::string name;
    std::vector<double> longest;
    long frames = 0;
    /// The longest frame of all the changes: which frame of its change (from 1, the frame that asks),
    /// and its split into the frame's work and its drawing.
    long worstAt = 0;
    double worstWork = 0, worstDraw = 0;
};

/// Returns the median frame at rest.
double MeasureSceneChanges(const std::filesystem::path& prefs, const std::string& data, bool draw,
                           double headlessMedian) {
    auto runtime = StartLevel(prefs, data, {"--headless", "--seed", "11", "--prefs", prefs.string()},
                              SceneNames::TitleScreen);
    if (!runtime) return 0;
    Runtime& rt = *runtime;
    std::vector<double> steady;
    double lastWork = 0, lastDraw = 0;
    auto frame = [&] {
        auto f0 = Clock::now();
        rt.Frame(1.0 / 60);
        lastWork = Seconds(f0) * 1e3;
        auto f1 = Clock::now();
        if (draw) rt.Draw();
        lastDraw = Seconds(f1) * 1e3;
        return lastWork + lastDraw;
    };
    auto covered = [&] {
        auto* t = rt.scene().FindBehaviour<TransitionController>();
        return t && t->state != TransitionController::State::None;
    };
    // Frames of the scene at rest: the cover open, nothing asked.
    auto settle = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const double ms = frame();
            if (!covered()) steady.push_back(ms);
        }
    };
    // Asks for the change, then runs until the new scene `to` is up and its cover open.
    auto change = [&](ChangeTimes& c, const std::string& to, const std::function<void()>& ask) {
        ask();
        const Scene* from = &rt.scene();
        double worst = 0;
        bool coverUp = false;
        for (long f = 0; f < 600; ++f) {
            const double ms = frame();
            worst = std::max(worst, ms);
            if (ms > c.worstWork + c.worstDraw) {
                c.worstAt = f + 1;
                c.worstWork = lastWork;
                c.worstDraw = lastDraw;
            }
            ++c.frames;
            if (&rt.scene() == from || rt.scene().name() != to) continue;
            // The new scene's cover comes up in its first frame and must open again; a level's copies
            // made after its start count too.
            if (covered()) coverUp = true;
            else if (coverUp && !(LevelController::instance && LevelController::instance->PendingCopies() > 0)) break;
        }
        c.longest.push_back(worst);
    };
    ChangeTimes toLevel{"title -> level"}, restart{"restart (the end panel's play)"}, toTitle{"level -> title"};
    settle(60);
    for (int round = 0; round < 5; ++round) {
        // The play button has the focus: Enter presses it.
        change(toLevel, SceneNames::Level, [&] {
            std::string error;
            rt.SetInputScript(*InputScript::Parse(std::to_string(rt.frameCount() + 1) + " key tap Enter\n", error));
        });
        settle(60);
        change(restart, SceneNames::Level, [] { LevelController::instance->Restart(); });
        settle(60);
        change(toTitle, SceneNames::TitleScreen, [] { LevelController::instance->Exit(); });
        settle(60);
    }
    const double median = Median(steady);
    std::printf("scene changes, %s: median frame at rest %.3f ms (%zu frames)\n",
                draw ? "every frame drawn" : "headless, nothing drawn", median, steady.size());
    for (ChangeTimes* c : {&toLevel, &restart, &toTitle}) {
        const double worst = *std::max_element(c->longest.begin(), c->longest.end());
        std::printf("  %s: longest frame %.3f ms (median of 5 changes %.3f ms), %.1f frames a change; ratio %.1f to "
                    "this median, %.1f to the headless median, %.2f of a 1/60 s frame\n",
                    c->name.c_str(), worst, Median(c->longest), c->frames / 5.0, median > 0 ? worst / median : 0,
                    headlessMedian > 0 ? worst / headlessMedian : 0, worst / (1000.0 / 60));
        std::printf("    the longest is frame %ld of its change: work %.3f ms, drawing %.3f ms\n", c->worstAt,
                    c->worstWork, c->worstDraw);
    }
    return median;
}

// The whole run's keys flown again without the bot in a process of its own, so that its memory is a
// player's: no bot, no bench lists, no heap left by an earlier run. Prints the readings; 0 when it flew.
int MemoryWithoutBot(const std::filesystem::path& prefs, const std::string& data, const std::string& keysFile,
                     long frames) {
    auto runtime = StartLevel(prefs, data, {"--headless", "--seed", "11", "--prefs", prefs.string(), "--frames",
                                            std::to_string(frames + 10)});
    if (!runtime) return 1;
    std::string error;
    // The keys stand in for a hand; what they hold is taken off every reading.
    const double beforeKeys = TakePicture().heapInUse;
    auto keys = InputScript::Parse(ReadWhole(keysFile), error);
    if (!keys) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    runtime->SetInputScript(std::move(*keys));
    const double keysMiB = TakePicture().heapInUse - beforeKeys;
    runtime->Frame(1.0 / 60);
    const MemoryPicture atStart = TakePicture();
    MemoryPicture atOpeningLine;
    long f = 1;
    for (; f < frames; ++f) {
        runtime->Frame(1.0 / 60);
        if (LevelController::instance && LevelController::instance->PendingCopies() == 0) break;
    }
    atOpeningLine = TakePicture();
    long restarts = 0;
    for (++f; f < frames; ++f) {
        const Scene* before = &runtime->scene();
        runtime->Frame(1.0 / 60);
        restarts += &runtime->scene() != before;
    }
    const MemoryPicture atEnd = TakePicture();
    const double first = atStart.resident - keysMiB, opening = atOpeningLine.resident - keysMiB,
                 end = atEnd.resident - keysMiB;
    // Below, the keys are left out of every figure.
    std::printf("memory without the bot (the whole run's keys, a process of its own; %ld restarts): %.1f MiB at the "
                "level's first frame, %.1f MiB once its opening line is made, %.1f MiB after %.0f min (ratio %.3f to "
                "the first frame, %.3f to the opening line)\n",
                restarts, first, opening, end, frames / 3600.0, end / first, end / opening);
    std::printf("  the replayed keys hold %.1f MiB of heap, taken off the three\n", keysMiB);
    PrintPicture("first frame", atStart.Less(keysMiB));
    PrintPicture("opening line made", atOpeningLine.Less(keysMiB));
    PrintPicture("end", atEnd.Less(keysMiB));
    {
        // What giving the allocator's free pages back would return now, and what it costs in one frame.
        const MemoryPicture untrimmed = TakePicture();
        const auto trim0 = Clock::now();
        malloc_trim(0);
        const double trimMs = Seconds(trim0) * 1e3;
        const MemoryPicture trimmed = TakePicture();
        std::printf("  free heap given back to the system at the end: %.1f MiB returned, in %.2f ms\n",
                    untrimmed.resident - trimmed.resident, trimMs);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tGameThread = true;
    Log::SetQuiet(true);
    std::string data = SOARLOOP_DATA_DIR;
    if (argc == 5 && std::string(argv[1]) == "--memory-without-bot")
        return MemoryWithoutBot(argv[2], data, argv[3], std::atol(argv[4]));
    // Frames of the long bot run: 30 minutes of play by default; a second argument names a file for
    // the replayed input script.
    long frames = argc > 1 ? std::atol(argv[1]) : 30L * 60 * 60;
    // Per process: two runs side by side (this code and the code before it) must not share a store or a script.
    const std::string own = std::to_string(getpid());
    auto prefs = std::filesystem::temp_directory_path() / ("soarloop-bench-run-" + own);
    std::filesystem::remove_all(prefs);
    const std::vector<std::string> common = {"--headless", "--seed", "11", "--prefs", prefs.string()};

    // 1. The bot's long run: memory, allocations, frame times, restarts.
    // The bench's own lists of every frame are made and written through before the level, so that their
    // pages (some 1.7 MiB over 30 minutes) weigh on both readings alike and are taken off both.
    std::vector<double> work;
    std::vector<long long> allocs;
    std::vector<bool> flying;
    std::vector<long> swaps;
    const double listsBefore = ResidentMiB();
    work.assign(static_cast<std::size_t>(frames), 0);
    allocs.assign(static_cast<std::size_t>(frames), 0);
    flying.assign(static_cast<std::size_t>(frames), true);
    work.clear();
    allocs.clear();
    flying.clear();
    const double benchListsMiB = ResidentMiB() - listsBefore;

    auto botArgs = common;
    botArgs.insert(botArgs.end(), {"--autoplay", "--frames", std::to_string(frames + 10)});
    auto runtime = StartLevel(prefs, data, botArgs);
    if (!runtime) return 1;
    auto t0 = Clock::now();
    runtime->Frame(1.0 / 60);
    const double firstFrameMs = Seconds(t0) * 1e3;
    const MemoryPicture atStart = TakePicture();
    const double startMiB = atStart.resident - benchListsMiB;
    std::vector<std::pair<long, MemoryPicture>> pictures;
    // The level is whole once the opening line's copies are made, a few steps after its first frame.
    bool openingLine = false;
    MemoryPicture atOpeningLine;
    // The bot's keys, frame by frame, for the replay without it.
    const long replayFrames = std::min(frames, 6000L);
    std::string script;
    // The whole run's keys go to a file, so that the bot run's memory is the game's own.
    const auto wholeRunKeys = prefs.parent_path() / ("soarloop-bench-keys-" + own + ".txt");
    std::ofstream wholeRun(wholeRunKeys);
    bool left = false, right = false, space = false;
    float botX = 0;
    t0 = Clock::now();
    for (long f = 0; f < frames; ++f) {
        const Scene* before = &runtime->scene();
        long long a0 = gGameAllocations;
        auto f0 = Clock::now();
        runtime->Frame(1.0 / 60);
        work.push_back(Seconds(f0) * 1e3);
        allocs.push_back(gGameAllocations - a0);
        if (&runtime->scene() != before) swaps.push_back(f);
        const PlayerController* player = LevelController::getPlayer();
        flying.push_back(player && player->getState() == PlayerController::PlayerState::Flying);
        if (f + 2 == replayFrames) botX = player ? player->object().position().x : 0;
        if ((f + 1) % (5L * 60 * 60) == 0) pictures.emplace_back(f + 1, TakePicture());
        if (!openingLine && LevelController::instance && LevelController::instance->PendingCopies() == 0) {
            openingLine = true;
            atOpeningLine = TakePicture();
        }
        if (f + 2 < frames) {
            // Keys set by the bot in this frame's step are what the next frame's step must see.
            Input& in = runtime->input();
            // Space too: the bot plays again from the end panel with it, and so must the replay.
            for (auto [key, name, held] :
                 {std::tuple{Key::Left, "Left", &left}, std::tuple{Key::Right, "Right", &right},
                  std::tuple{Key::Space, "Space", &space}})
                if (in.GetKey(key) != *held) {
                    *held = in.GetKey(key);
                    const std::string line = std::to_string(f + 2) + " key " + (*held ? "down " : "up ") + name + "\n";
                    if (f + 2 < replayFrames) script += line;
                    wholeRun << line;
                }
        }
    }
    wholeRun.close();
    const double wall = Seconds(t0);
    const MemoryPicture atEnd = TakePicture();
    const double endMiB = atEnd.resident - benchListsMiB;
    const double played = frames / 60.0;

    std::vector<double> flightWork;
    std::vector<double> flightAllocs;
    long zeroFrames = 0;
    for (std::size_t i = 0; i < work.size(); ++i)
        if (flying[i]) {
            flightWork.push_back(work[i]);
            flightAllocs.push_back(static_cast<double>(allocs[i]));
            zeroFrames += allocs[i] == 0;
        }
    double meanAllocs = 0;
    for (double a : flightAllocs) meanAllocs += a;
    meanAllocs = flightAllocs.empty() ? 0 : meanAllocs / flightAllocs.size();
    const double median = Median(work);
    // A restart: the frame that builds the next scene, the one that swaps it in and its first frames.
    double worstRestart = 0;
    for (long s : swaps)
        for (long i = std::max(0L, s - 2); i <= std::min<long>(static_cast<long>(work.size()) - 1, s + 3); ++i)
            worstRestart = std::max(worstRestart, work[static_cast<std::size_t>(i)]);

    if (!swaps.empty()) {
        std::printf("frames around the first restart (ms):");
        for (long i = std::max(0L, swaps[0] - 3); i <= std::min<long>(static_cast<long>(work.size()) - 1, swaps[0] + 3);
             ++i)
            std::printf(" %.3f", work[static_cast<std::size_t>(i)]);
        std::printf("\n");
    }
    std::printf("bot run: %ld frames (%.0f s of play, %zu restarts) in %.2f s: %.1f x real time\n", frames, played,
                swaps.size(), wall, played / wall);
    std::printf("memory: %.1f MiB at the level start, %.1f MiB after %.0f min of play (ratio %.3f)\n", startMiB, endMiB,
                played / 60, endMiB / startMiB);
    std::printf("  the bench's own frame lists, %.1f MiB resident, are taken off both; with them %.1f and %.1f MiB\n",
                benchListsMiB, atStart.resident, atEnd.resident);
    std::printf("  once the opening line is made: %.1f MiB (ratio of the end to it %.3f); below, the lists are left out\n",
                atOpeningLine.resident - benchListsMiB, endMiB / (atOpeningLine.resident - benchListsMiB));
    PrintPicture("level start", atStart.Less(benchListsMiB));
    PrintPicture("opening line made", atOpeningLine.Less(benchListsMiB));
    for (const auto& [f, m] : pictures) {
        char when[64];
        std::snprintf(when, sizeof when, "after %ld min", f / 3600);
        PrintPicture(when, m.Less(benchListsMiB));
    }
    PrintPicture("end", atEnd.Less(benchListsMiB));
    std::printf("first frame of the level (the library built): %.1f ms\n", firstFrameMs);
    std::printf(
        "allocations per flying frame with the bot's look-ahead: median %.0f, mean %.2f, %ld of %zu frames with none\n",
        Median(flightAllocs), meanAllocs, zeroFrames, flightAllocs.size());
    std::printf("restart: longest frame %.2f ms, median frame %.3f ms (ratio %.1f)\n", worstRestart, median,
                median > 0 ? worstRestart / median : 0);

    // 2. One level physics step against the bare engine step of a copy of the same bodies.
    Scene& scene = runtime->scene();
    // The bot's look-ahead is not part of a level step.
    if (auto* pilot = scene.FindBehaviour<AutoPilot>()) pilot->enabled = false;
    auto bare = CopyWorld(EngineWorldAccess::Of(scene.physics()));
    // Interleaved rounds, and the median of their ratios: a shared machine slows one round, not all.
    const int steps = 500, rounds = 9;
    std::vector<double> oursRounds, engineRounds, stepRatios;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        for (int i = 0; i < steps; ++i) {
            scene.RunFixedUpdate();
            scene.physics().Step(Time::fixedDeltaTime);
            scene.physics().DeliverContacts();
        }
        oursRounds.push_back(Seconds(t0) / steps);
        t0 = Clock::now();
        for (int i = 0; i < steps; ++i) bare->Step(Time::fixedDeltaTime, 8, 3);
        engineRounds.push_back(Seconds(t0) / steps);
        stepRatios.push_back(oursRounds.back() / engineRounds.back());
    }
    std::printf(
        "level physics step: ours %.2f us, bare engine %.2f us, ratio %.2f (median of %d rounds; %d bodies, %d "
        "fixtures)\n",
        Median(oursRounds) * 1e6, Median(engineRounds) * 1e6, Median(stepRatios), rounds, scene.physics().bodyCount(),
        scene.physics().fixtureCount());

    // 3. Bytes per placed tile.
    MeasureTiles(*runtime);
    runtime.reset();

    // 4. The same start of play without the bot: its keys come from a script. Three times, and the
    // median ratio, as above.
    if (argc > 2) std::ofstream(argv[2]) << script;
    std::vector<double> gameAllocs, steadyAllocs, replayRatios, inPlayRatios;
    long gameZero = 0;
    for (int replay = 0; replay < 3; ++replay) {
        auto replayArgs = common;
        replayArgs.insert(replayArgs.end(), {"--frames", std::to_string(replayFrames + 10)});
        runtime = StartLevel(prefs, data, replayArgs);
        if (!runtime) return 1;
        std::string scriptError;
        auto keys = InputScript::Parse(script, scriptError);
        if (!keys) {
            std::fprintf(stderr, "replay: %s\n", scriptError.c_str());
            return 1;
        }
        runtime->SetInputScript(std::move(*keys));
        long steps = 0;
        Object& counter = runtime->scene().CreateObject("bench step counter");
        counter.AddBehaviour<StepCounter>().steps = &steps;
        runtime->scene().DontDestroyOnLoad(counter);
        runtime->Frame(1.0 / 60);
        double replayWall = 0, bareWall = 0;
        long replaySteps = 0;
        // The engine's own time in the steps of this play, as it clocks them itself (the last step of
        // a frame; at 1/60 s frames there is never more than one).
        double engineMs = 0;
        long engineSteps = 0;
        long replaySwaps = 0;
        gameAllocs.clear();
        steadyAllocs.clear();
        gameZero = 0;
        for (long f = 1; f < replayFrames; ++f) {
            const Scene* sceneBefore = &runtime->scene();
            const long stepsBefore = steps;
            const std::size_t chunksBefore = LevelController::instance ? LevelController::instance->chunks.size() : 0;
            long long a0 = gGameAllocations;
            auto f0 = Clock::now();
            runtime->Frame(1.0 / 60);
            replayWall += Seconds(f0);
            replaySwaps += &runtime->scene() != sceneBefore;
            if (&runtime->scene() == sceneBefore && steps == stepsBefore + 1) {
                engineMs += EngineWorldAccess::Of(runtime->scene().physics()).GetProfile().step;
                ++engineSteps;
            }
            const PlayerController* player = LevelController::getPlayer();
            if (player && player->getState() == PlayerController::PlayerState::Flying) {
                gameAllocs.push_back(static_cast<double>(gGameAllocations - a0));
                gameZero += gGameAllocations == a0;
                // A frame that lays no new chunk.
                if (LevelController::instance && LevelController::instance->chunks.size() == chunksBefore)
                    steadyAllocs.push_back(static_cast<double>(gGameAllocations - a0));
            }
            // Every 600 frames, the bare engine steps the same bodies for as long as the frames stepped.
            if (f % 600 == 0) {
                auto copy = CopyWorld(EngineWorldAccess::Of(runtime->scene().physics()));
                auto b0 = Clock::now();
                for (int i = 0; i < 500; ++i) copy->Step(Time::fixedDeltaTime, 8, 3);
                bareWall += Seconds(b0);
                replaySteps += 500;
            }
        }
        const double replayPlayed = (replayFrames - 1) / 60.0;
        const PlayerController* replayed = LevelController::getPlayer();
        const long botSwaps = std::count_if(swaps.begin(), swaps.end(), [&](long f) { return f + 1 < replayFrames; });
        // Like with like: the replay flies the bot's run, restarts included, or the ratio below means nothing.
        std::printf("replay %d: the bird at x = %.3f after %ld frames and %ld restarts, the bot's at %.3f after %ld\n",
                    replay + 1, replayed ? replayed->object().position().x : 0, replayFrames, replaySwaps, botX,
                    botSwaps);
        const double perSecond = replayWall / replayPlayed;
        const double barePerSecond = replaySteps > 0 ? bareWall / (replaySteps * Time::fixedDeltaTime) : 0;
        replayRatios.push_back(barePerSecond > 0 ? perSecond / barePerSecond : 0);
        const double enginePerSecond = engineSteps > 0 ? engineMs / 1e3 / (engineSteps * Time::fixedDeltaTime) : 0;
        inPlayRatios.push_back(enginePerSecond > 0 ? perSecond / enginePerSecond : 0);
        std::printf(
            "  play without the bot: %.0f s of play in %.3f s: %.0f x real time; %.3f ms a simulated second, bare "
            "engine %.3f ms (ratio %.2f)\n",
            replayPlayed, replayWall, replayPlayed / replayWall, perSecond * 1e3, barePerSecond * 1e3,
            replayRatios.back());
        // The bare copies fly on unsteered and soon leave the level's tiles behind; the engine's step
        // inside the play itself is the other baseline.
        std::printf("  the engine's own steps in that play: %.3f ms a simulated second (ratio %.2f; bare copies %.2f x it)\n",
                    enginePerSecond * 1e3, inPlayRatios.back(), enginePerSecond > 0 ? barePerSecond / enginePerSecond : 0);
        runtime.reset();
    }
    std::printf("play without the bot against the bare engine steps: median ratio %.2f of 3 replays\n",
                Median(replayRatios));
    std::printf("play without the bot against the engine's own steps in it: median ratio %.2f of 3 replays\n",
                Median(inPlayRatios));
    std::printf(
        "allocations per flying frame without the bot: median %.0f, mean %.2f, max %.0f, %ld of %zu frames "
        "with none\n",
        Median(gameAllocs), Mean(gameAllocs), Max(gameAllocs), gameZero, gameAllocs.size());
    std::printf("  of which frames that lay no new chunk: mean %.2f, max %.0f over %zu frames\n", Mean(steadyAllocs),
                Max(steadyAllocs), steadyAllocs.size());

    // 5. Every flying frame of the whole run without the bot (its keys replayed): the allocations, and
    // where each frame that allocates made its first one.
    {
        auto fullArgs = common;
        fullArgs.insert(fullArgs.end(), {"--frames", std::to_string(frames + 10)});
        runtime = StartLevel(prefs, data, fullArgs);
        if (!runtime) return 1;
        std::string scriptError;
        auto keys = InputScript::Parse(ReadWhole(wholeRunKeys), scriptError);
        if (!keys) {
            std::fprintf(stderr, "replay: %s\n", scriptError.c_str());
            return 1;
        }
        runtime->SetInputScript(std::move(*keys));
        runtime->Frame(1.0 / 60);
        backtrace(gStack, 1);  // loads the unwinder before any frame is counted
        struct Site {
            long frames = 0;
            long long allocations = 0;
            long firstFrame = 0;
        };
        std::map<std::string, Site> sites;
        std::vector<double> fullAllocs;
        long fullZero = 0, fullSwaps = 0, newChunkFrames = 0, newChunkAllocating = 0, savesFrames = 0;
        long long savesAllocations = 0;
        for (long f = 1; f < frames; ++f) {
            const Scene* sceneBefore = &runtime->scene();
            const std::size_t chunksBefore = LevelController::instance ? LevelController::instance->chunks.size() : 0;
            const long long a0 = gGameAllocations, all0 = gAllocations;
            gCaught = false;
            gCatchFirst = true;
            runtime->Frame(1.0 / 60);
            gCatchFirst = false;
            const long long made = gGameAllocations - a0;
            const long long elsewhere = (gAllocations - all0) - made;
            fullSwaps += &runtime->scene() != sceneBefore;
            const PlayerController* player = LevelController::getPlayer();
            if (!player || player->getState() != PlayerController::PlayerState::Flying) continue;
            fullAllocs.push_back(static_cast<double>(made));
            savesAllocations += elsewhere;
            savesFrames += elsewhere > 0;
            const bool newChunk =
                LevelController::instance && LevelController::instance->chunks.size() != chunksBefore;
            newChunkFrames += newChunk;
            if (made == 0) {
                ++fullZero;
                continue;
            }
            newChunkAllocating += newChunk;
            Site& site = sites[AllocationSite()];
            if (site.frames++ == 0) site.firstFrame = f;
            site.allocations += made;
        }
        runtime.reset();
        std::printf(
            "whole run without the bot (%ld frames, %ld restarts): allocations per flying frame median %.0f, mean "
            "%.3f, max %.0f; %ld of %zu flying frames with none\n",
            frames, fullSwaps, Median(fullAllocs), Mean(fullAllocs), Max(fullAllocs), fullZero, fullAllocs.size());
        std::printf("  frames that lay a new chunk: %ld, of which %ld allocate\n", newChunkFrames, newChunkAllocating);
        std::printf("  on the saves' thread meanwhile (not counted above): %lld allocations in %ld flying frames\n",
                    savesAllocations, savesFrames);
        std::vector<std::pair<std::string, Site>> ranked(sites.begin(), sites.end());
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return a.second.frames > b.second.frames; });
        for (const auto& [where, site] : ranked)
            std::printf("  %ld frames (%lld allocations, first at frame %ld): %s\n", site.frames, site.allocations,
                        site.firstFrame, where.c_str());
    }
    // 6. Scene changes, headless and drawn.
    MeasureSceneChanges(prefs, data, false, median);
    const double drawnMedian = MeasureSceneChanges(prefs, data, true, median);
    std::printf("restart in the bot run: longest frame %.2f ms, %.1f x the headless median, %.2f x the median drawn "
                "frame (%.3f ms)\n",
                worstRestart, median > 0 ? worstRestart / median : 0,
                drawnMedian > 0 ? worstRestart / drawnMedian : 0, drawnMedian);
    {
        // 7. The same keys without the bot, in a fresh process: a player's memory. Last, as the ads
        // follow the wall clock and an earlier replay would meet them at other times.
        std::fflush(stdout);
        const auto childPrefs = prefs.string() + "-memory";
        const std::string framesText = std::to_string(frames);
        const std::string keysText = wholeRunKeys.string();
        char* childArgs[] = {argv[0], const_cast<char*>("--memory-without-bot"), const_cast<char*>(childPrefs.c_str()),
                             const_cast<char*>(keysText.c_str()), const_cast<char*>(framesText.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgs, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("memory without the bot: the replay did not run\n");
        std::filesystem::remove_all(childPrefs);
        std::filesystem::remove(wholeRunKeys);
    }
    std::filesystem::remove_all(prefs);
    return 0;
}
