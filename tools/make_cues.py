#!/usr/bin/env python3
"""Synthesise gorimon's five sound cues into assets/2.wav .. 6.wav.

Run from the repo root:  python3 tools/make_cues.py [--check]
Standard library only and a fixed noise seed, so reruns are byte-identical.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
PEAK = 10 ** (-1.2 / 20)        # the loudest cue's peak: under -1 dBFS, never clips
BLIP_DB = -0.5                  # the pickup blip, heard most, a shade under the jingles
MAX_SECONDS = 2.0
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Every tone is a sum of its harmonics, each fading out between these two
# frequencies and none above: nothing folds back from past the top of the
# band (half the rate), and no edge is sharper than the band can hold.
BRIGHT, DARK = 5000.0, 7600.0
ATTACK, RELEASE = 0.004, 0.008  # seconds of raised-cosine fade at each note's edges

NAMES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5,
         "F#": 6, "Gb": 6, "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def freq(note):
    """'A4' -> 440.0; semitone maths keeps every cue in one tuning."""
    name, octave = note[:-1], int(note[-1])
    midi = NAMES[name] + 12 * (octave + 1)
    return 440.0 * 2 ** ((midi - 69) / 12)


def rolloff(f):
    """How much of a harmonic at f Hz is kept."""
    if f <= BRIGHT:
        return 1.0
    if f >= DARK:
        return 0.0
    return 0.5 + 0.5 * math.cos(math.pi * (f - BRIGHT) / (DARK - BRIGHT))


def harmonics(wave_kind, duty, most):
    """(number, cosine part, sine part) of the wave's harmonics, without its
    offset: a pulse of this duty (+1 for that share of the cycle, -1 after),
    or a triangle from -1 up to +1 and back."""
    out = []
    for k in range(1, most + 1):
        if wave_kind == "pulse":
            a = 2 / (math.pi * k) * math.sin(2 * math.pi * k * duty)
            b = 2 / (math.pi * k) * (1 - math.cos(2 * math.pi * k * duty))
        elif wave_kind == "tri":
            a, b = (-8 / (math.pi * k) ** 2 if k % 2 else 0.0), 0.0
        else:
            raise ValueError(wave_kind)
        if a or b:
            out.append((k, a, b))
    return out


def edge(i, n, att, rel):
    """Raised-cosine fades: in over att samples, out over the last rel."""
    g = 1.0
    if i < att:
        g *= 0.5 - 0.5 * math.cos(math.pi * i / att)
    if i > n - rel:
        g *= 0.5 - 0.5 * math.cos(math.pi * max(0, n - i) / rel)
    return g


def lowpass_taps(cut, taps=101):
    """A windowed-sinc low-pass filter (Blackman), cut in Hz."""
    fc, mid = cut / RATE, (taps - 1) / 2
    out = []
    for i in range(taps):
        t = i - mid
        h = 2 * fc if t == 0 else math.sin(2 * math.pi * fc * t) / (math.pi * t)
        w = 0.42 - 0.5 * math.cos(2 * math.pi * i / (taps - 1)) + 0.08 * math.cos(4 * math.pi * i / (taps - 1))
        out.append(h * w)
    return out


def filtered(x, taps):
    half = len(taps) // 2
    out = []
    for i in range(len(x)):
        acc = 0.0
        for j, h in enumerate(taps):
            k = i + half - j
            if 0 <= k < len(x):
                acc += h * x[k]
        out.append(acc)
    return out


# Hats ring between 3 and 7 kHz, snares below 4.5 kHz.
HAT_BAND = [a - b for a, b in zip(lowpass_taps(7000), lowpass_taps(3000))]
SNARE_BAND = lowpass_taps(4500)


def drum(seconds, n, vol, rng):
    """A noise hit, pitch being its length in seconds; short ones are hats."""
    on = min(n, int(seconds * RATE))
    noise = [rng.uniform(-1.0, 1.0) for _ in range(on)]
    noise = filtered(noise, HAT_BAND if seconds < 0.05 else SNARE_BAND)
    att, rel = int(0.002 * RATE), min(int(RELEASE * RATE), on // 2)
    out = [v * math.exp(-i / (0.25 * on + 1)) * edge(i, on, att, rel) * vol * 1.6 for i, v in enumerate(noise)]
    return out + [0.0] * (n - on)


def render_track(track, bpm, rng):
    """Turn one voice's (pitch, beats[, glide]) list into float samples."""
    beat = 60.0 / bpm
    kind = track["wave"]
    duty = track.get("duty", 0.5)
    vol = track.get("vol", 0.5)
    gate = track.get("gate", 0.9)       # <1 leaves a gap so repeated notes bounce
    decay = track.get("decay", 0.4)     # seconds for the note to fall by 1/e
    vibrato = track.get("vibrato", 0.0)
    out = []
    for step in track["notes"]:
        pitch, beats = step[0], step[1]
        glide = step[2] if len(step) > 2 else 0.0
        n = int(round(beats * beat * RATE))
        if pitch is None:
            out.extend([0.0] * n)
            continue
        if kind == "noise":
            out.extend(drum(pitch, n, vol, rng))
            continue
        on = int(n * gate)
        att, rel = int(ATTACK * RATE), min(int(RELEASE * RATE), on // 2)
        f0 = freq(pitch)
        lowest = f0 * min(1.0, 2 ** (glide / 12)) * 2 ** (-vibrato / 12)
        parts = harmonics(kind, duty, int(DARK / lowest) + 1)
        phase = 0.0
        for i in range(n):
            if i >= on:
                out.append(0.0)
                continue
            t = i / RATE
            f = f0 * 2 ** (glide * i / max(on, 1) / 12)
            if vibrato and t > 0.15:
                f *= 2 ** (vibrato * math.sin(2 * math.pi * 6 * t) / 12)
            phase += f / RATE
            p = 2 * math.pi * (phase % 1.0)
            v = 0.0
            for k, a, b in parts:
                g = rolloff(k * f)
                if g:
                    v += g * (a * math.cos(k * p) + b * math.sin(k * p))
            out.append(v * math.exp(-t / decay) * edge(i, on, att, rel) * vol)
    return out


def render(cue, seed):
    """The cue's samples as floats, before its level is set."""
    rng = random.Random(seed)
    tracks = [render_track(t, cue["bpm"], rng) for t in cue["tracks"]]
    length = max(len(t) for t in tracks) + int(0.03 * RATE)
    mix = [0.0] * length
    for t in tracks:
        for i, v in enumerate(t):
            mix[i] += v
    # short global fades so the file edges never click
    fade_in, fade_out = int(0.003 * RATE), int(0.02 * RATE)
    for i in range(fade_in):
        mix[i] *= i / fade_in
    for i in range(fade_out):
        mix[length - 1 - i] *= i / fade_out
    return mix


def rms(x):
    return math.sqrt(sum(v * v for v in x) / len(x))


def levelled(mixes):
    """One loudness for every cue: the same RMS, as loud as the one with the
    highest peak for its RMS allows; the pickup blip BLIP_DB under it."""
    gain_db = {num: (BLIP_DB if num == 2 else 0.0) for num in mixes}
    target = min(rms(x) * PEAK / max(abs(v) for v in x) / 10 ** (gain_db[num] / 20) for num, x in mixes.items())
    out = {}
    for num, x in mixes.items():
        g = target * 10 ** (gain_db[num] / 20) / rms(x)
        out[num] = [int(round(v * g * 32767)) for v in x]
    return out


HAT, SNARE = 0.03, 0.09     # noise hits: length in seconds

CUES = {
    # pickup: two quick rising notes, thin duty for a bright edge
    2: {"bpm": 600, "tracks": [
        {"wave": "pulse", "duty": 0.125, "vol": 0.6, "gate": 1.0, "decay": 0.2,
         "notes": [("B5", 0.5), ("E6", 1.0)]},
    ]},
    # day start: skipping major melody over a walking bass
    3: {"bpm": 240, "tracks": [
        {"wave": "pulse", "duty": 0.25, "vol": 0.45, "gate": 0.8,
         "notes": [("C5", .5), ("E5", .5), ("G5", .5), ("C6", .5),
                   ("A5", .5), ("F5", .5), ("D5", .5), ("G5", .5), ("C6", 1.0)]},
        {"wave": "pulse", "duty": 0.5, "vol": 0.2, "gate": 0.7,
         "notes": [(None, 1.0), ("E5", .5), ("G5", .5), (None, .5), ("C5", .5),
                   ("B4", .5), ("F5", .5), ("E5", 1.0)]},
        {"wave": "tri", "vol": 0.6, "gate": 0.85, "decay": 1.0,
         "notes": [("C3", 1.0), ("E3", 1.0), ("F3", 1.0), ("G3", 1.0), ("C3", 1.0)]},
        {"wave": "noise", "vol": 0.25,
         "notes": [(HAT, .5), (HAT, .5), (SNARE, .5), (HAT, .5),
                   (HAT, .5), (HAT, .5), (SNARE, .5), (HAT, .5), (SNARE, 1.0)]},
    ]},
    # day clear: rising call then a held C major chord with a little shimmer
    4: {"bpm": 240, "tracks": [
        {"wave": "pulse", "duty": 0.25, "vol": 0.45, "gate": 0.85, "decay": 1.2,
         "vibrato": 0.15,
         "notes": [("G4", .5), ("C5", .5), ("E5", .5), ("G5", 1.0), ("E5", .5),
                   ("G5", 3.0)]},
        {"wave": "pulse", "duty": 0.5, "vol": 0.25, "gate": 0.85, "decay": 1.2,
         "notes": [("E4", .5), ("G4", .5), ("C5", .5), ("E5", 1.0), ("C5", .5),
                   ("E5", 3.0)]},
        {"wave": "tri", "vol": 0.6, "gate": 0.9, "decay": 1.5,
         "notes": [("C3", 1.5), ("G3", 1.0), ("G2", .5), ("C3", 3.0)]},
        {"wave": "noise", "vol": 0.3,
         "notes": [(HAT, .5), (HAT, .5), (HAT, .5), (SNARE, 1.0), (SNARE, .5),
                   (SNARE, 3.0)]},
    ]},
    # game over: stepping down in A minor, last chord droops like a sigh
    5: {"bpm": 200, "tracks": [
        {"wave": "pulse", "duty": 0.5, "vol": 0.45, "gate": 0.85, "decay": 0.8,
         "notes": [("E5", .5), ("D5", .5), ("C5", .5), ("A4", .5), ("G#4", .5),
                   ("A4", 2.0, -2.0)]},
        {"wave": "pulse", "duty": 0.25, "vol": 0.2, "gate": 0.85, "decay": 0.8,
         "notes": [("C5", 1.0), ("A4", 1.0), ("E4", .5), ("C4", 2.0, -2.0)]},
        {"wave": "tri", "vol": 0.6, "gate": 0.9, "decay": 1.0,
         "notes": [("A3", 1.0), ("F3", 1.0), ("E3", .5), ("A2", 2.0, -2.0)]},
    ]},
    # title: staccato hops over an octave-jumping bass, lands high on C
    6: {"bpm": 260, "tracks": [
        {"wave": "pulse", "duty": 0.25, "vol": 0.45, "gate": 0.6, "decay": 0.5,
         "notes": [("C5", .5), ("E5", .5), ("G5", .5), ("E5", .5),
                   ("F5", .5), ("D5", .5), ("B4", .5), ("G4", .5),
                   ("C5", .5), ("G5", .5), ("C6", 1.5)]},
        {"wave": "pulse", "duty": 0.5, "vol": 0.18, "gate": 0.5, "decay": 0.5,
         "notes": [(None, .5), ("G4", .5), ("C5", .5), ("G4", .5),
                   (None, .5), ("B4", .5), ("G4", .5), ("D4", .5),
                   (None, .5), ("E5", .5), ("G5", 1.5)]},
        {"wave": "tri", "vol": 0.6, "gate": 0.7, "decay": 1.0,
         "notes": [("C3", .5), ("C4", .5), ("C3", .5), ("C4", .5),
                   ("G2", .5), ("G3", .5), ("G2", .5), ("G3", .5),
                   ("C3", .5), ("G2", .5), ("C3", 1.5)]},
        {"wave": "noise", "vol": 0.25,
         "notes": [(HAT, .5), (HAT, .5), (SNARE, .5), (HAT, .5),
                   (HAT, .5), (HAT, .5), (SNARE, .5), (HAT, .5),
                   (HAT, .5), (SNARE, .5), (SNARE, 1.5)]},
    ]},
}


def path_for(num):
    return os.path.normpath(os.path.join(OUT_DIR, "%d.wav" % num))


def write(num, samples):
    with wave.open(path_for(num), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def check():
    for num in CUES:
        with wave.open(path_for(num), "rb") as w:
            assert w.getnchannels() == 1, "%d.wav not mono" % num
            assert w.getsampwidth() == 2, "%d.wav not 16-bit" % num
            assert w.getframerate() == RATE, "%d.wav not %d Hz" % (num, RATE)
            secs = w.getnframes() / RATE
            assert 0 < secs <= MAX_SECONDS, "%d.wav is %.3f s" % (num, secs)
        print("%d.wav ok  %.3f s" % (num, secs))


def main():
    if "--check" in sys.argv[1:]:
        check()
        return
    os.makedirs(OUT_DIR, exist_ok=True)
    mixes = {num: render(cue, seed=num) for num, cue in CUES.items()}
    for num, samples in levelled(mixes).items():
        write(num, samples)
        print("wrote %s  %.3f s" % (path_for(num), len(samples) / RATE))


if __name__ == "__main__":
    main()
