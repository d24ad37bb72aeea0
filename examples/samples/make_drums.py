#!/usr/bin/env python3
"""Synthesises the drum hits that examples/drum-machine.mml plays.

Run it from anywhere: it writes kick.wav, snare.wav and hat.wav beside itself,
16-bit mono at 22050 Hz, kept within a quarter of full scale around the centre
so that the DMC converter follows them closely. The same seed gives the same
files every time.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
PEAK = 8000  # a quarter of 32767


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s)))) for s in samples))


def kick(seconds=0.16):
    # A sine that falls from 150 Hz to 45 Hz as it dies away.
    phase, samples = 0.0, []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (45 + 105 * math.exp(-t * 30)) / RATE
        samples.append(PEAK * math.exp(-t * 18) * math.sin(phase))
    return samples


def snare(seconds=0.14, rng=random.Random(7)):
    # A short 190 Hz body under a burst of noise.
    samples = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        body = 0.45 * math.sin(2 * math.pi * 190 * t) * math.exp(-t * 35)
        noise = 0.7 * rng.uniform(-1, 1) * math.exp(-t * 22)
        samples.append(PEAK * (body + noise))
    return samples


def hat(seconds=0.05, rng=random.Random(11)):
    # Noise with the low end taken out by a one-pole high-pass.
    samples, previous_in, previous_out = [], 0.0, 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        x = rng.uniform(-1, 1)
        y = 0.6 * (previous_out + x - previous_in)
        previous_in, previous_out = x, y
        samples.append(PEAK * 0.8 * y * math.exp(-t * 70))
    return samples


if __name__ == "__main__":
    write("kick.wav", kick())
    write("snare.wav", snare())
    write("hat.wav", hat())
