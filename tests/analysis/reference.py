#!/usr/bin/python3
"""Reference figures of a 16-bit WAV file, computed with numpy by time-domain least squares
(independent of the spectra the program averages).

Usage: reference.py FILE.wav [HARMONICS]
Prints one line per channel: peak_dbfs rms_dbfs frequency_hz thd_percent snr_db
"""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, "16-bit files only"
        rate = w.getframerate()
        channels = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    return rate, data.reshape(-1, channels).T / 32768.0


def fit(x, t, f, harmonics):
    """Least-squares fit of DC and the first `harmonics` harmonics of f: amplitudes, residual."""
    cols = [np.ones_like(t)]
    for h in range(1, harmonics + 1):
        cols += [np.cos(2 * np.pi * h * f * t), np.sin(2 * np.pi * h * f * t)]
    a = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(a, x, rcond=None)
    amps = np.hypot(coef[1::2], coef[2::2])
    return amps, x - a @ coef


def frequency(x, t, rate):
    """The frequency whose sinusoid fits best: the FFT's peak, refined by golden section."""
    spectrum = np.abs(np.fft.rfft((x - x.mean()) * np.hanning(len(x))))
    spectrum[:3] = 0
    step = rate / len(x)
    lo, hi = (np.argmax(spectrum) - 1) * step, (np.argmax(spectrum) + 1) * step

    def residual(f):
        return np.sum(fit(x, t, f, 1)[1] ** 2)

    g = (np.sqrt(5) - 1) / 2
    c, d = hi - g * (hi - lo), lo + g * (hi - lo)
    fc, fd = residual(c), residual(d)
    while hi - lo > 1e-6:
        if fc < fd:
            hi, d, fd = d, c, fc
            c = hi - g * (hi - lo)
            fc = residual(c)
        else:
            lo, c, fc = c, d, fd
            d = lo + g * (hi - lo)
            fd = residual(d)
    return (lo + hi) / 2


def main():
    rate, channels = read(sys.argv[1])
    harmonics = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    for x in channels:
        t = np.arange(len(x)) / rate
        peak = 20 * np.log10(np.max(np.abs(x)))
        rms = 20 * np.log10(np.sqrt(np.mean(x * x)))
        f = frequency(x, t, rate)
        amps, rest = fit(x, t, f, harmonics)
        thd = 100 * np.sqrt(np.sum(amps[1:] ** 2)) / amps[0]
        snr = 10 * np.log10((amps[0] ** 2 / 2) / np.mean(rest * rest))
        print(f"{peak:.6f} {rms:.6f} {f:.6f} {thd:.6f} {snr:.6f}")


main()
