// The recipe of every clip. Times are seconds, pitches Hz or note names, gains are relative:
// each clip is normalised to its peak afterwards, so only the balance inside a clip matters.
#include "Recipes.h"

#include <string>

namespace audiogen {

namespace {

// Shorthand that keeps the tone chains short. It returns a plain frequency in Hz, so callers can
// do arithmetic on a note, as Reindeer does with N(...) * 1.41 and LogoChime with hz * 2.76.
double N(const char* note) { return NoteHz(note); }

// ---------------------------------------------------------------- menus and flight

Clip Select2() {
    // The second argument is the clip length, and the tones have to fit inside it. A tone lasts
    // its gate plus the release, the last Env value, so the B6 blip ends at 0.03 + 0.03 + 0.04 =
    // 0.10 s, inside 0.12.
    Clip c("sfx/select2", 0.12);
    c.Peak(-3);
    c.Add(Triangle(0, 0.025).Pitch(N("E6")).Env(0.002, 0.04, 0.3, 0.02));
    c.Add(Triangle(0.03, 0.03).Pitch(N("B6")).Env(0.002, 0.05, 0.2, 0.04).Gain(0.8));
    // A quiet click an octave under the first blip. With a sustain of 0 it dies away during its
    // gate and adds attack rather than a third note.
    c.Add(Square(0, 0.05).Pitch(N("E5")).Duty(0.25).Env(0.002, 0.03, 0, 0.02).Gain(0.12));
    return c;
}

// Stacks a falling noise burst on three falling tones that start together at 0, so the impact
// reads as one event. Its peak of -0.5 dB is the reference the quieter clips are set against.
Clip Hit() {
    Clip c("sfx/hit", 0.45);
    // A dense, held burst rather than a lone spike: its loudest tenth of a second carries the weight.
    c.Add(Noise(0, 0.3).Glide({{0, 12000}, {0.25, 1500}}).Lowpass(9000, 700).Env(0.001, 0.25, 0.95, 0.1).Gain(1.0));
    c.Add(Triangle(0, 0.3).Pitch(160, 42).Env(0.001, 0.2, 0.5, 0.1));
    // The longest layer, ending at 0.35 + 0.08 = 0.43 s of the 0.45 s clip. Lengthening it means
    // lengthening the clip too.
    c.Add(Sine(0, 0.35).Pitch(90, 38).Env(0.001, 0.25, 0.4, 0.08).Gain(0.7));
    c.Add(Square(0, 0.05).Pitch(220, 80).Env(0.001, 0.05, 0, 0.02).Gain(0.3));
    // The crash is the loudest moment of a run.
    c.Peak(-0.5);
    return c;
}

Clip Twist() {
    Clip c("sfx/twist", 0.26);
    // The slow 0.07 s attack makes this a swish rather than a hit, while the lowpass opens from
    // 500 to 5000 Hz.
    c.Add(Noise(0, 0.12).Pitch(22050).Lowpass(500, 5000).Env(0.07, 0.1, 0.4, 0.1).Gain(0.7));
    c.Add(Square(0.02, 0.1).Pitch(500, 1400).Duty(0.25).Env(0.005, 0.1, 0.2, 0.05).Gain(0.35));
    // Heard at every change of direction: well under the crash and the chirps.
    c.Peak(-12);
    return c;
}

// A rising sweep in two voices plus a puff of air. The triangle's end points are half the
// square's, 130 to 1050 against 260 to 2100 Hz, so it stays about an octave below; change both
// together.
Clip Boost2() {
    Clip c("sfx/boost2", 0.36);
    c.Add(Square(0, 0.22).Pitch(260, 2100).Duty(0.5, 0.125).Vibrato(30, 0.3).Env(0.002, 0, 1, 0.1).Gain(0.5));
    c.Add(Triangle(0, 0.22).Pitch(130, 1050).Env(0.002, 0, 1, 0.1).Gain(0.5));
    c.Add(Noise(0.05, 0.15).Pitch(15000).Lowpass(3000, 9000).Env(0.02, 0.1, 0, 0.05).Gain(0.2));
    return c;
}

Clip BoostLoop() {
    // Every tone lasts one period plus a crossfade that wraps onto its own start. Pitches and
    // wobble rates are whole Hz over the one-second period, so the phases meet at the seam.
    constexpr double xf = 0.05;
    // The length is the loop period and does not include the crossfade. A gate of 1.0 plus a
    // release of 0.05 ends at 1.05 s, and the extra 0.05 s lies over the attack at the start, one
    // fading out as the other fades in.
    Clip c("sfx/boost_loop", 1.0);
    c.Loop().Peak(-3);
    // Over one second 110 Hz makes 110 full cycles and the 8 Hz tremolo makes 8. A pitch of 110.5
    // would arrive at the seam half a cycle out and break the join.
    c.Add(Saw(0, 1.0).Pitch(110).Lowpass(700).Tremolo(8, 0.35).Env(xf, 0, 1, xf).Gain(0.8));
    c.Add(Square(0, 1.0).Pitch(165).Duty(0.25).Vibrato(4, 0.15).Env(xf, 0, 1, xf).Gain(0.18));
    c.Add(Noise(0, 1.0).Pitch(22050).Lowpass(1800).Tremolo(2, 0.6).Env(xf, 0, 1, xf).Gain(0.35));
    return c;
}

// Climbs three octaves in 0.9 s. The square is quantised, so it rises in steps, and it carries the
// echo send; the triangle glides smoothly an octave below and has no send, which keeps the low end
// clear.
Clip Filling() {
    Clip c("sfx/filling", 1.05);
    c.Echo(0.09, 0.4, 3);
    c.Add(Square(0, 0.9).Pitch(N("C4"), N("C7")).Quantize(1).Duty(0.25).Env(0.01, 0, 1, 0.1).Gain(0.4).Send(0.4));
    c.Add(Triangle(0, 0.9).Pitch(N("C3"), N("C6")).Env(0.01, 0, 1, 0.1).Gain(0.5));
    return c;
}

Clip Start() {
    Clip c("sfx/start", 0.55);
    // Wing beats: the whoosh pulses while it opens up.
    c.Add(Noise(0, 0.38).Pitch(22050).Lowpass(400, 6000).Tremolo(14, 0.5).Env(0.05, 0, 1, 0.12).Gain(0.6));
    // Enters 0.05 s late, when the whoosh has finished its attack, and rises two octaves while the
    // pulse width opens from 0.125 to 0.5.
    c.Add(Square(0.05, 0.3)
              .Pitch(N("G4"), N("G6"))
              .Duty(0.125, 0.5)
              .Vibrato(12, 0.3)
              .Env(0.01, 0.1, 0.6, 0.1)
              .Gain(0.35));
    // Doves wake and chirp around it: it leaves them, and the crash, room.
    c.Peak(-7);
    return c;
}

// A falling whoosh leads into two notes at 0.08 and 0.18 s. Squares play G5 then C6 and triangles
// harmonise below with E5 then G5, so a change to either start time has to be made in both voices.
Clip End() {
    Clip c("sfx/end", 0.8);
    c.Echo(0.11, 0.35, 3);
    c.Add(Noise(0, 0.2).Pitch(22050).Lowpass(6000, 400).Env(0.02, 0.15, 0, 0.05).Gain(0.35));
    c.Add(Square(0.08, 0.08).Pitch(N("G5")).Duty(0.25).Env(0.003, 0.1, 0.4, 0.03).Gain(0.35).Send(0.5));
    c.Add(Square(0.18, 0.3)
              .Pitch(N("C6"))
              .Duty(0.25)
              .Vibrato(6, 0.15, 0.15)
              .Env(0.003, 0.3, 0.3, 0.15)
              .Gain(0.35)
              .Send(0.5));
    c.Add(Triangle(0.08, 0.08).Pitch(N("E5")).Env(0.003, 0.1, 0.5, 0.03).Gain(0.45));
    c.Add(Triangle(0.18, 0.3).Pitch(N("G5")).Env(0.003, 0.3, 0.4, 0.15).Gain(0.45));
    return c;
}

// ---------------------------------------------------------------- follower birds
// Played at pitch 0.75..1.25, so each stays short and keeps one clear gesture.
// Several wake at once around the take-off and along a trail: each sits well under the crash,
// so a flock of them never outshouts it.
constexpr double kChirpPeakDb = -9;

// Glide times count from the tone's own start, not from the clip's, which is why the second coo at
// 0.16 s still begins with {0, 660}. The first coo ends at 0.1 + 0.04 = 0.14 s, leaving a short
// gap between the two.
Clip Dove() {
    Clip c("sfx/bird", 0.45);
    // A sweet two-part coo, the second swelling up and falling away.
    c.Add(Triangle(0, 0.1).Glide({{0, 620}, {0.05, 720}, {0.1, 660}}).Env(0.02, 0, 1, 0.04));
    c.Add(Triangle(0.16, 0.18).Glide({{0, 660}, {0.07, 780}, {0.18, 600}}).Vibrato(7, 0.25).Env(0.03, 0, 1, 0.06));
    // The squares retrace the triangles' glides behind a 1400 Hz lowpass, adding a little edge.
    // Edit a glide in both places, or the layers split into two pitches.
    c.Add(Square(0, 0.1).Glide({{0, 620}, {0.05, 720}, {0.1, 660}}).Lowpass(1400).Env(0.02, 0, 1, 0.04).Gain(0.15));
    c.Add(
        Square(0.16, 0.18).Glide({{0, 660}, {0.07, 780}, {0.18, 600}}).Lowpass(1400).Env(0.03, 0, 1, 0.06).Gain(0.15));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Chicken() {
    Clip c("sfx/birds/chicken", 0.45);
    // One short falling cluck, kept as a template and placed at 0 and 0.09 s. The second copy has
    // faded by 0.09 + 0.045 + 0.02 = 0.155 s, before the long cackle starts at 0.2.
    const Tone buk = Square(0, 0.045).Glide({{0, 720}, {0.045, 450}}).Duty(0.3).Env(0.002, 0.04, 0.25, 0.02);
    c.Repeat(buk, 2, 0.09);
    c.Add(Square(0.2, 0.16)
              .Glide({{0, 650}, {0.04, 1100}, {0.16, 780}})
              .Duty(0.25, 0.4)
              .Vibrato(18, 0.4)
              .Env(0.005, 0, 1, 0.05));
    c.Add(Noise(0.2, 0.14).Pitch(9000).Lowpass(3000).Env(0.005, 0.12, 0.2, 0.04).Gain(0.2));
    c.Peak(kChirpPeakDb);
    return c;
}

// Both layers share one glide and the same 28 Hz tremolo, so they flutter together. Different
// rates would blur the roll.
Clip Pigeon() {
    Clip c("sfx/birds/pigeon", 0.5);
    // Lower than the dove and rolled: the gurgle is a fast amplitude flutter.
    c.Add(Triangle(0, 0.4).Glide({{0, 300}, {0.12, 380}, {0.4, 320}}).Tremolo(28, 0.7).Env(0.03, 0, 1, 0.08));
    c.Add(Square(0, 0.4)
              .Glide({{0, 300}, {0.12, 380}, {0.4, 320}})
              .Lowpass(900)
              .Tremolo(28, 0.7)
              .Env(0.03, 0, 1, 0.08)
              .Gain(0.35));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Reindeer() {
    Clip c("sfx/birds/reindeer", 0.5);
    // Sleigh bells: four shakes of metallic rattle over high, inharmonic pings.
    c.Repeat(Noise(0, 0.02).Pitch(180000).Metallic().Env(0.001, 0.06, 0, 0.03).Gain(0.5), 4, 0.09);
    const char* pings[] = {"E7", "G7", "B7", "D7"};
    // The 0.09 s spacing repeats that of the rattle above, so shakes and pings coincide at 0,
    // 0.09, 0.18 and 0.27 s. The loop bound, the repeat count and the size of pings go together.
    for (int i = 0; i < 4; ++i) {
        c.Add(Square(0.09 * i, 0.02).Pitch(N(pings[i])).Duty(0.125).Env(0.001, 0.1, 0, 0.08).Gain(0.35));
        // A factor of 1.41 is close to half an octave and fits no harmonic of the note: E7 at
        // about 2637 Hz gets a partner near 3718 Hz. Starting 0.01 s late roughens the strike.
        c.Add(Triangle(0.09 * i + 0.01, 0.02).Pitch(N(pings[i]) * 1.41).Env(0.001, 0.08, 0, 0.06).Gain(0.3));
    }
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Bee() {
    Clip c("sfx/birds/bee", 0.48);
    c.Add(Saw(0, 0.4)
              .Glide({{0, 210}, {0.15, 250}, {0.4, 220}})
              .Vibrato(24, 0.5)
              .Tremolo(12, 0.3)
              .Lowpass(3000)
              .Env(0.03, 0, 1, 0.06)
              .Gain(0.8));
    // A second saw tuned 3 to 4 Hz above the first, for example 254 against 250 Hz at 0.15 s. The
    // small difference makes the pair beat slowly, which thickens the buzz; equal pitches would
    // just sound louder.
    c.Add(Saw(0, 0.4)
              .Glide({{0, 213}, {0.15, 254}, {0.4, 223}})
              .Vibrato(24, 0.5)
              .Lowpass(3000)
              .Env(0.03, 0, 1, 0.06)
              .Gain(0.5));
    c.Add(Square(0, 0.4).Glide({{0, 210}, {0.15, 250}, {0.4, 220}}).Duty(0.2).Env(0.03, 0, 1, 0.06).Gain(0.25));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Penguin() {
    Clip c("sfx/birds/penguin", 0.5);
    // Honk-honk: a rough, nasal pair, the second lower and longer.
    c.Add(Square(0, 0.14).Glide({{0, 330}, {0.04, 420}, {0.14, 380}}).Duty(0.4).Vibrato(35, 0.6).Env(0.01, 0, 1, 0.04));
    c.Add(Saw(0, 0.14).Glide({{0, 330}, {0.04, 420}, {0.14, 380}}).Lowpass(2000).Env(0.01, 0, 1, 0.04).Gain(0.5));
    c.Add(Square(0.2, 0.2).Glide({{0, 300}, {0.05, 370}, {0.2, 320}}).Duty(0.4).Vibrato(35, 0.6).Env(0.01, 0, 1, 0.06));
    c.Add(Saw(0.2, 0.2).Glide({{0, 300}, {0.05, 370}, {0.2, 320}}).Lowpass(2000).Env(0.01, 0, 1, 0.06).Gain(0.5));
    // Breath noise across both honks. Its 5 Hz tremolo has a period of 0.2 s, the distance between
    // the honks, so both meet it at the same phase.
    c.Add(Noise(0, 0.4).Pitch(6000).Lowpass(2500).Tremolo(5, 0.8).Env(0.01, 0, 1, 0.05).Gain(0.12));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Parrot() {
    Clip c("sfx/birds/parrot", 0.45);
    // A rising whistle, then a harsh squawk.
    c.Add(Triangle(0, 0.14).Pitch(1300, 2300).Env(0.01, 0, 1, 0.02));
    c.Add(Sine(0, 0.14).Pitch(1300, 2300).Env(0.01, 0, 1, 0.02).Gain(0.5));
    // Starts where the whistle's release ends, 0.14 + 0.02 = 0.16 s. The vibrato runs at 45 Hz,
    // like the tremolo on the noise below, so pitch and noise rasp at one rate.
    c.Add(Square(0.16, 0.2)
              .Glide({{0, 1100}, {0.05, 1500}, {0.2, 900}})
              .Duty(0.15)
              .Vibrato(45, 1.5)
              .Env(0.005, 0, 1, 0.05)
              .Gain(0.7));
    c.Add(Noise(0.16, 0.2).Pitch(8000).Lowpass(4000).Tremolo(45, 0.6).Env(0.005, 0, 1, 0.05).Gain(0.35));
    c.Peak(kChirpPeakDb);
    return c;
}

// Triangle and sine double each other for a round tone. The first hoot ends at 0.16 s and the
// second begins at 0.22, and that silence keeps them apart as two calls.
Clip Owl() {
    Clip c("sfx/birds/owl", 0.6);
    // Hoo ... hoooo: soft, round and low.
    c.Add(Triangle(0, 0.1).Pitch(400, 380).Env(0.03, 0, 1, 0.06));
    c.Add(Sine(0, 0.1).Pitch(400, 380).Env(0.03, 0, 1, 0.06).Gain(0.6));
    c.Add(Triangle(0.22, 0.24).Glide({{0, 410}, {0.05, 430}, {0.24, 370}}).Vibrato(5, 0.15).Env(0.04, 0, 1, 0.1));
    c.Add(Sine(0.22, 0.24).Glide({{0, 410}, {0.05, 430}, {0.24, 370}}).Env(0.04, 0, 1, 0.1).Gain(0.6));
    c.Add(Noise(0.22, 0.2).Pitch(22050).Lowpass(700).Env(0.04, 0, 1, 0.1).Gain(0.08));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Bat() {
    Clip c("sfx/birds/bat", 0.26);
    // Uneven gaps of 0.07 and 0.09 s keep the three chirps from sounding mechanical. This array
    // and tops are read with the same index, so they need equal lengths, matching the loop bound.
    const double starts[] = {0, 0.07, 0.16};
    const double tops[] = {5200, 4700, 5600};
    for (int i = 0; i < 3; ++i) {
        c.Add(Square(starts[i], 0.035).Pitch(tops[i], tops[i] * 0.7).Duty(0.25).Env(0.002, 0.03, 0.3, 0.015));
        // An octave below the square for the whole fall: with a top of 5200 the square drops to
        // 3640 Hz and the triangle goes from 2600 to 1820. The 0.35 is half of 0.7 and must follow
        // it.
        c.Add(Triangle(starts[i], 0.035).Pitch(tops[i] / 2, tops[i] * 0.35).Env(0.002, 0.03, 0.3, 0.015).Gain(0.5));
    }
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Pelican() {
    Clip c("sfx/birds/pelican", 0.5);
    // A gulp down, then a low, wobbling call.
    c.Add(Square(0, 0.1).Pitch(180, 110).Lowpass(700).Env(0.005, 0, 1, 0.03));
    c.Add(Saw(0.14, 0.25)
              .Glide({{0, 120}, {0.08, 170}, {0.25, 140}})
              .Lowpass(1200)
              .Vibrato(9, 0.5)
              .Env(0.02, 0, 1, 0.08));
    // Glides at half the saw's pitches, 60, 85 and 70 against 120, 170 and 140 Hz, to give the
    // call body. It has no vibrato, so the bottom stays steady under the wobble.
    c.Add(Triangle(0.14, 0.25).Glide({{0, 60}, {0.08, 85}, {0.25, 70}}).Env(0.02, 0, 1, 0.08).Gain(0.8));
    c.Peak(kChirpPeakDb);
    return c;
}

// The square runs at 1.5 times the saw at each glide point, 1050 over 700, 2250 over 1500 and 1500
// over 1000 Hz, a parallel fifth. Both carry the same vibrato, so the interval holds while they
// shake.
Clip Pterodactyl() {
    Clip c("sfx/birds/dinosaur", 0.55);
    c.Add(Saw(0, 0.45).Glide({{0, 700}, {0.12, 1500}, {0.45, 1000}}).Vibrato(38, 1.0).Env(0.01, 0, 1, 0.08));
    c.Add(Square(0, 0.45)
              .Glide({{0, 1050}, {0.12, 2250}, {0.45, 1500}})
              .Duty(0.2)
              .Vibrato(38, 1.0)
              .Env(0.01, 0, 1, 0.08)
              .Gain(0.4));
    c.Add(Noise(0, 0.45).Pitch(14000).Lowpass(5000, 2000).Env(0.01, 0.3, 0.3, 0.08).Gain(0.4));
    c.Peak(kChirpPeakDb);
    return c;
}

// Seven bursts 0.075 s apart make 1 / 0.075 = 13.33 chops a second, the rate of the drone's
// tremolo. Change one and the other must follow, or noise and drone drift apart within the clip.
Clip Helicopter() {
    Clip c("sfx/birds/helicopter", 0.55);
    // Rotor chop at about 13 blades a second over a low engine drone.
    c.Repeat(Noise(0, 0.035).Pitch(3500).Lowpass(1500).Env(0.002, 0.03, 0, 0.02).Gain(0.9), 7, 0.075);
    c.Add(Square(0, 0.48).Pitch(55).Duty(0.3).Lowpass(400).Tremolo(13.33, 0.8).Env(0.03, 0, 1, 0.05).Gain(0.6));
    c.Peak(kChirpPeakDb);
    return c;
}

Clip Horse() {
    Clip c("sfx/birds/horse", 0.6);
    // A whinny: jumps up, then shakes its way down.
    c.Add(Square(0, 0.5)
              .Glide({{0, 700}, {0.06, 1150}, {0.3, 900}, {0.5, 600}})
              .Duty(0.25)
              .Vibrato(14, 1.5, 0.1)
              .Env(0.02, 0, 1, 0.08));
    // The saw follows the square an octave down, 575 under 1150 Hz at the jump, with identical
    // vibrato so both voices shake as one.
    c.Add(Saw(0, 0.5)
              .Glide({{0, 350}, {0.06, 575}, {0.3, 450}, {0.5, 300}})
              .Lowpass(2500)
              .Vibrato(14, 1.5, 0.1)
              .Env(0.02, 0, 1, 0.08)
              .Gain(0.4));
    c.Peak(kChirpPeakDb);
    return c;
}

// ---------------------------------------------------------------- level events and jingles

Clip EndLevel() {
    Clip c("sfx/endlevel", 1.25);
    c.Echo(0.14, 0.3, 3);
    // The tone passed to Melody is a template for timbre: the note string gives the pitches and
    // the 0.07 gives the grid, so its zero times and 440 Hz are placeholders. A note name starts a
    // note, a dash holds it and a dot rests.
    c.Melody(Square(0, 0).Pitch(440).Duty(0.25).Env(0.003, 0.15, 0.5, 0.05).Vibrato(6, 0.15, 0.2).Gain(0.35).Send(0.5),
             0, 0.07, "C5 E5 G5 C6 - - E6 - - - - - - -");
    c.Melody(Square(0, 0).Pitch(440).Duty(0.5).Env(0.003, 0.15, 0.4, 0.05).Gain(0.2), 0, 0.07,
             "E4 G4 C5 E5 - - G5 - - - - - - -");
    // The three strings have 14 steps each and must stay aligned. The bass notes fall on steps 0,
    // 3 and 6, so C4 lands with the lead's E6 at 6 * 0.07 = 0.42 s.
    c.Melody(Triangle(0, 0).Pitch(440).Env(0.003, 0.2, 0.6, 0.08).Gain(0.55), 0, 0.07,
             "C3 . . G3 . . C4 - - - - - - -");
    return c;
}

Clip EndLevel2() {
    Clip c("sfx/endlevel2", 1.0);
    c.Echo(0.1, 0.4, 4);
    c.Melody(Triangle(0, 0).Pitch(440).Env(0.002, 0.12, 0.3, 0.05).Gain(0.6).Send(0.4), 0, 0.06,
             "G4 B4 D5 G5 B5 D6 G6 - - -");
    // The same arpeggio an octave higher, starting half a step late. Its notes fall between the
    // triangle's, so the ear gets a new note every 0.03 s instead of every 0.06.
    c.Melody(Square(0, 0).Pitch(440).Duty(0.125).Env(0.002, 0.08, 0.2, 0.04).Gain(0.25).Send(0.7), 0.03, 0.06,
             "G5 B5 D6 G6 B6 D7 G7 - - -");
    return c;
}

Clip Gate() {
    Clip c("sfx/gate", 0.95);
    // Grinding mechanism rising in speed, then the stop.
    c.Add(Noise(0, 0.7).Glide({{0, 500}, {0.7, 1200}}).Lowpass(900).Tremolo(20, 0.6).Env(0.05, 0, 1, 0.05).Gain(0.6));
    c.Add(Square(0, 0.7).Pitch(55, 110).Duty(0.35).Lowpass(700).Env(0.05, 0, 1, 0.05).Gain(0.5));
    // The stop comes at 0.74 s, just before the grinding fades out at 0.7 + 0.05 = 0.75 s. That
    // small overlap avoids a hole between movement and thud.
    c.Add(Triangle(0.74, 0.12).Pitch(130, 50).Env(0.001, 0.12, 0, 0.06));
    c.Add(Noise(0.74, 0.06).Pitch(6000).Lowpass(2500, 400).Env(0.001, 0.06, 0, 0.04).Gain(0.6));
    return c;
}

Clip Key() {
    Clip c("sfx/key", 0.6);
    c.Echo(0.08, 0.5, 5);
    c.Melody(Square(0, 0).Pitch(440).Duty(0.125).Env(0.001, 0.06, 0.3, 0.03).Gain(0.4).Send(0.6), 0, 0.045,
             "B5 E6 G#6 B6 E7 - -");
    // Trails the square by one chord note: B5, the square's first note, returns here on the second
    // step at 0.02 + 0.045 = 0.065 s, like a built-in echo.
    c.Melody(Triangle(0, 0).Pitch(440).Env(0.001, 0.08, 0.3, 0.04).Gain(0.5).Send(0.3), 0.02, 0.045,
             "E5 B5 E6 G#6 B6 - -");
    return c;
}

// Each buzz pairs a square with a saw a few Hz higher, 98 with 104 and then 87 with 92, so the
// pairs beat about 6 and 5 times a second. Matching the pitches would remove the sour edge.
Clip Locked() {
    Clip c("sfx/locked", 0.36);
    // Uh-uh: two flat, detuned buzzes, the second lower.
    c.Add(Square(0, 0.1).Pitch(98).Env(0.003, 0, 1, 0.02));
    c.Add(Saw(0, 0.1).Pitch(104).Env(0.003, 0, 1, 0.02).Gain(0.6));
    c.Add(Square(0.16, 0.14).Pitch(87).Env(0.003, 0, 1, 0.03));
    c.Add(Saw(0.16, 0.14).Pitch(92).Env(0.003, 0, 1, 0.03).Gain(0.6));
    return c;
}

Clip Lightening() {
    Clip c("sfx/lightening", 1.6);
    c.Add(Noise(0, 0.06).Pitch(22050).Env(0.0005, 0.05, 0, 0.02));
    // A second crack after the first, with its own seed so that it does not reuse the same noise.
    c.Add(Noise(0.09, 0.05).Pitch(9000).Env(0.0005, 0.04, 0, 0.02).Gain(0.7).Seed(7));
    c.Add(Square(0, 0.12).Pitch(3000, 150).Env(0.001, 0.1, 0, 0.02).Gain(0.4));
    // The long rumble. Its decay of 1.3 s outlasts the 1.2 s gate, so it is still falling when the
    // release takes over, and it ends at 0.03 + 1.2 + 0.2 = 1.43 s.
    c.Add(Noise(0.03, 1.2)
              .Glide({{0, 700}, {1.2, 200}})
              .Lowpass(900, 200)
              .Tremolo(7, 0.5)
              .Env(0.05, 1.3, 0, 0.2)
              .Gain(2.0)
              .Seed(3));
    return c;
}

Clip Presquash() {
    Clip c("sfx/presquash", 0.62);
    // A creaking wind-up: rising, ratcheting, with a thin squeak on top.
    c.Add(Saw(0, 0.55).Pitch(70, 140).Lowpass(2500).Tremolo(22, 0.9).Env(0.02, 0, 1, 0.05));
    c.Add(Square(0, 0.55).Pitch(400, 800).Duty(0.1).Tremolo(22, 1.0).Env(0.02, 0, 1, 0.05).Gain(0.15));
    return c;
}

// Four layers hit at 0 and die at different speeds: the click goes first, the noise darkens, and
// the sine falling to 30 Hz lasts longest. With zero sustain, none of them holds.
Clip Squash() {
    Clip c("sfx/squash", 0.6);
    c.Add(Noise(0, 0.35).Glide({{0, 6000}, {0.3, 300}}).Lowpass(5000, 300).Env(0.001, 0.3, 0, 0.1));
    c.Add(Triangle(0, 0.4).Pitch(120, 35).Env(0.001, 0.35, 0, 0.1).Gain(1.2));
    c.Add(Sine(0, 0.45).Pitch(60, 30).Env(0.001, 0.4, 0, 0.1).Gain(0.8));
    c.Add(Square(0, 0.03).Pitch(150, 60).Env(0.001, 0.03, 0, 0.02).Gain(0.4));
    return c;
}

// ---------------------------------------------------------------- splash

Clip LogoChime() {
    Clip c("sfx/quenlix_sound", 1.6);
    c.Echo(0.12, 0.35, 4);
    const char* notes[] = {"C6", "E6", "G6", "C7"};
    for (int i = 0; i < 4; ++i) {
        const double at = 0.06 * i;
        const double hz = N(notes[i]);
        // The four notes start 0.06 s apart and ring over one another as a chord. The last starts
        // at 0.18 and ends at 0.18 + 1.1 + 0.3 = 1.58 s, barely inside the 1.6 s clip.
        c.Add(Triangle(at, 1.1).Pitch(hz).Env(0.002, 1.0, 0, 0.3).Gain(0.5).Send(0.4));
        // A bell's off-key overtone, gone quickly.
        c.Add(Sine(at, 0.3).Pitch(hz * 2.76).Env(0.001, 0.3, 0, 0.1).Gain(0.15).Send(0.4));
        c.Add(Square(at, 0.4).Pitch(hz / 2).Duty(0.125).Env(0.002, 0.4, 0, 0.1).Gain(0.1));
    }
    c.Add(Noise(0.2, 0.3).Pitch(180000).Metallic().Lowpass(8000).Env(0.01, 0.3, 0, 0.1).Gain(0.06));
    return c;
}

// Two falling tones and a dull puff of noise. The 0.002 to 0.003 s attacks are a little softer
// than the crash's 0.001, giving a thud rather than a crack.
Clip LogoThud() {
    Clip c("sfx/quenlixthud1", 0.35);
    c.Peak(-4);
    c.Add(Sine(0, 0.25).Pitch(110, 45).Env(0.003, 0.2, 0, 0.08));
    c.Add(Triangle(0, 0.2).Pitch(150, 60).Env(0.003, 0.15, 0, 0.06).Gain(0.4));
    c.Add(Noise(0, 0.1).Pitch(22050).Lowpass(600, 150).Env(0.002, 0.08, 0, 0.05).Gain(0.5));
    return c;
}

// ---------------------------------------------------------------- music

Clip Background() {
    // 100 bpm, 16 bars of 4/4 in eighths: 38.4 s. Calm and floating: a slow square melody with a
    // long echo, thin pulse arpeggios, a round triangle bass and quiet hats.
    constexpr double step = 0.3;
    constexpr int stepsPerBar = 8;
    constexpr int bars = 16;
    constexpr double bar = step * stepsPerBar;
    // The length comes from the grid, 0.3 * 8 * 16 = 38.4 s, so tempo and loop length change
    // together. The lead string and kBars do not scale and must be extended by hand if bars grows.
    Clip c("music/background", bar * bars);
    // Under the effects: the crash keeps a clear lead over it.
    c.Loop().Peak(-4.5).Echo(step * 1.5, 0.4, 4);

    struct Bar {
        const char* root;  // bass
        const char* chord;  // four arpeggio notes, low to high
    };
    // One entry per bar, with exactly four notes in each chord. Too many entries fail to compile,
    // but missing ones would be filled with null pointers, which the string_view in the loop below
    // must not receive.
    static const Bar kBars[bars] = {
        {"F2", "F4 A4 C5 E5"}, {"G2", "G4 B4 D5 E5"}, {"E2", "E4 G4 B4 D5"}, {"A2", "A4 C5 E5 G5"},
        {"F2", "F4 A4 C5 E5"}, {"G2", "G4 B4 D5 E5"}, {"C3", "C4 E4 G4 B4"}, {"C3", "C4 E4 G4 D5"},
        {"D3", "D4 F4 A4 C5"}, {"E2", "E4 G4 B4 D5"}, {"F2", "F4 A4 C5 E5"}, {"G2", "G4 B4 D5 F5"},
        {"A2", "A4 C5 E5 G5"}, {"E2", "E4 G4 B4 D5"}, {"F2", "F4 A4 C5 E5"}, {"G2", "G4 B4 D5 G5"},
    };

    const char* lead =
        "A4 - C5 - E5 - - - | D5 - - - B4 - - - | G4 - B4 - D5 - - - | C5 - - - .  .  E5 - |"
        "A4 - C5 - F5 - - E5 | D5 - - - G5 - - - | E5 - - - D5 - C5 - | G4 - - - - - .  .  |"
        "F5 - - - E5 - D5 - | E5 - - - B4 - - - | C5 - - - A4 - C5 - | D5 - - - - - .  .  |"
        "E5 - - - C5 - E5 - | G5 - - - - - E5 - | A5 - - - G5 - E5 - | D5 - - - - - .  .  |";
    // Laid down once for the whole piece, unlike the parts built bar by bar below. Each bar of the
    // string has eight steps, 128 in total; one step too many or too few would shift the rest of
    // the melody against the chords.
    c.Melody(Square(0, 0).Pitch(440).Duty(0.5).Env(0.02, 0.4, 0.55, 0.15).Vibrato(5.5, 0.12, 0.3).Gain(0.3).Send(0.45),
             0, step, lead);

    const Tone arp = Square(0, 0).Pitch(440).Duty(0.125).Env(0.003, 0.25, 0, 0.05).Gain(0.12).Send(0.6);
    // Indexes into the four chord notes, so values must stay within 0 to 3. For the first bar it
    // gives F4 A4 C5 E5 C5 A4 C5 E5.
    const int pattern[stepsPerBar] = {0, 1, 2, 3, 2, 1, 2, 3};
    const Tone bass = Triangle(0, 0).Pitch(440).Env(0.01, 0.5, 0.6, 0.08).Gain(0.5);
    const Tone kick = Triangle(0, 0.12).Pitch(120, 45).Env(0.001, 0.12, 0, 0.03).Gain(0.35);
    const Tone hat = Noise(0, 0.03).Pitch(14000).Env(0.001, 0.03, 0, 0.01).Gain(0.08);
    const Tone openHat = Noise(0, 0.08).Pitch(14000).Env(0.001, 0.08, 0, 0.02).Gain(0.06);

    for (int b = 0; b < bars; ++b) {
        const double at = b * bar;

        std::string chord[4];
        std::string_view rest = kBars[b].chord;
        for (auto& note : chord) {
            const auto space = rest.find(' ');
            note = std::string(rest.substr(0, space));
            // The npos test matters because npos + 1 wraps to 0, and substr(0) would hand back the
            // last note again. With the test, a chord that is too short leaves empty strings
            // instead of repeating its final note.
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
        std::string arpNotes;
        for (int s : pattern) arpNotes += chord[s] + " ";
        c.Melody(arp, at, step, arpNotes);

        // Root, fifth, octave in a 3+3+2 lilt.
        const double root = N(kBars[b].root);
        // Each bass note is a copy of the const template with its own start, length and pitch. The
        // gate is cut short so that notes do not overlap: 2.7 * 0.3 + 0.08 = 0.89 s, just under
        // the 0.9 s to the next one.
        c.Add(Tone(bass).At(at).Gate(2.7 * step).Pitch(root));
        c.Add(Tone(bass).At(at + 3 * step).Gate(2.7 * step).Pitch(Transpose(root, 7)));
        // The short third note, 1.7 * 0.3 + 0.08 = 0.59 s, starts at 1.8 s and stops just before
        // the 2.4 s bar line.
        c.Add(Tone(bass).At(at + 6 * step).Gate(1.7 * step).Pitch(Transpose(root, 12)));

        c.Add(Tone(kick).At(at));
        // Steps are eighths, so step 4 is the third beat; together with step 0 the kick marks
        // beats one and three.
        c.Add(Tone(kick).At(at + 4 * step));
        // Odd steps are the off-beats. The open hat on step 7 rings a little longer and leads into
        // the next bar.
        for (int s = 1; s < stepsPerBar; s += 2) c.Add(Tone(s == 7 ? openHat : hat).At(at + s * step));

        // In the second half, a high chime answers on the off-beats.
        if (b >= 8) {
            // One chime per bar on step 3, the chord's top note raised an octave: C5 in the ninth
            // bar becomes C6. The large send lets the echo carry it, since the direct sound is
            // faint.
            c.Add(Triangle(at + 3 * step, 0.1)
                      .Pitch(Transpose(N(chord[3].c_str()), 12))
                      .Env(0.002, 0.3, 0, 0.2)
                      .Gain(0.07)
                      .Send(0.9));
        }
    }
    return c;
}

}  // namespace

// Maps names to recipe functions, which are listed here but not run. The functions are local to
// this source file, so a new one is reachable from outside only through this table. Keep each name
// equal to the one its recipe gives its Clip, since the two are written separately.
const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> kRecipes = {
        {"music/background", Background},
        {"sfx/select2", Select2},
        {"sfx/hit", Hit},
        {"sfx/twist", Twist},
        {"sfx/boost2", Boost2},
        {"sfx/boost_loop", BoostLoop},
        {"sfx/filling", Filling},
        {"sfx/start", Start},
        {"sfx/end", End},
        {"sfx/bird", Dove},
        {"sfx/birds/chicken", Chicken},
        {"sfx/birds/pigeon", Pigeon},
        {"sfx/birds/reindeer", Reindeer},
        {"sfx/birds/bee", Bee},
        {"sfx/birds/penguin", Penguin},
        {"sfx/birds/parrot", Parrot},
        {"sfx/birds/owl", Owl},
        {"sfx/birds/bat", Bat},
        {"sfx/birds/pelican", Pelican},
        {"sfx/birds/dinosaur", Pterodactyl},
        {"sfx/birds/helicopter", Helicopter},
        {"sfx/birds/horse", Horse},
        {"sfx/endlevel", EndLevel},
        {"sfx/endlevel2", EndLevel2},
        {"sfx/gate", Gate},
        {"sfx/key", Key},
        {"sfx/locked", Locked},
        {"sfx/lightening", Lightening},
        {"sfx/presquash", Presquash},
        {"sfx/squash", Squash},
        {"sfx/quenlix_sound", LogoChime},
        {"sfx/quenlixthud1", LogoThud},
    };
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return kRecipes;
}

}  // namespace audiogen
